#include "huxAdmissionSecret.h"

#include "huxPrivateFile.h"

#include <QRandomGenerator>

#include <array>

QByteArray huxAdmissionSecret::generate()
{
    std::array<quint32, SizeInBytes / sizeof(quint32)> words;
    // the operating system's generator, not a seeded one
    QRandomGenerator::system()->fillRange(words.data(), int(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), SizeInBytes);
}

bool huxAdmissionSecret::isWellFormed(const QByteArray &secret)
{
    return secret.size() == SizeInBytes;
}

QString huxAdmissionSecret::toText(const QByteArray &secret)
{
    if (!isWellFormed(secret))
        return QString();
    return QString::fromLatin1(secret.toHex());
}

QByteArray huxAdmissionSecret::fromText(const QString &text)
{
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex() skips what is no digit: only a text that reads back the same is one
    if (!isWellFormed(bytes) || bytes.toHex() != text.toLower().toLatin1())
        return QByteArray();
    return bytes;
}

bool huxAdmissionSecret::matches(const QByteArray &presented, const QByteArray &expected)
{
    if (!isWellFormed(presented) || !isWellFormed(expected))
        return false;
    // every byte is looked at, whatever the first difference
    unsigned char difference = 0;
    for (int i = 0; i < SizeInBytes; ++i)
        difference |= static_cast<unsigned char>(presented.at(i) ^ expected.at(i));
    return difference == 0;
}

QList<QByteArray> huxAdmissionSecret::readFile(const QString &path, QString *error)
{
    // room for a thousand secrets with their line ends: more than any session admits
    constexpr int maxFileBytes = 1000 * (TextLength + 2);
    QString why;
    const QByteArray contents = huxPrivateFile::read(path, maxFileBytes, &why);
    if (contents.isNull()) {
        *error = QStringLiteral("The admission file is refused: %1").arg(why);
        return {};
    }
    QList<QByteArray> secrets;
    const QList<QByteArray> lines = contents.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray secret = fromText(QString::fromLatin1(line));
        if (secret.isEmpty()) {
            // never the line itself: it may be a secret with a typing error
            *error = QStringLiteral("Line %1 of the admission file %2 is no admission secret "
                                    "(%3 hexadecimal digits)")
                         .arg(i + 1)
                         .arg(path)
                         .arg(TextLength);
            return {};
        }
        secrets.append(secret);
    }
    if (secrets.isEmpty())
        *error = QStringLiteral("The admission file %1 holds no admission secret").arg(path);
    return secrets;
}
