#include "huxTlsFingerprint.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslCertificate>

QByteArray huxTlsFingerprint::of(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return QByteArray();
    return certificate.digest(QCryptographicHash::Sha256);
}

QString huxTlsFingerprint::toText(const QByteArray &fingerprint)
{
    if (fingerprint.size() != SizeInBytes)
        return QString();
    return QString::fromLatin1(fingerprint.toHex(':').toUpper());
}

QByteArray huxTlsFingerprint::fromText(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:sha256[:/])?((?:[0-9a-f]{2}:?){%1})$").arg(SizeInBytes),
        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch() || match.captured(1).endsWith(QLatin1Char(':')))
        return QByteArray();
    QString digits = match.captured(1);
    const bool separated = digits.contains(QLatin1Char(':'));
    // either every pair is separated or none is
    if (separated && digits.count(QLatin1Char(':')) != SizeInBytes - 1)
        return QByteArray();
    digits.remove(QLatin1Char(':'));
    return QByteArray::fromHex(digits.toLatin1());
}
