// The value side of huxLdap: entries, DN escaping and the text forms of
// binary directory values (GUIDs, security identifiers, filter hex escapes).
#include "huxLdap.h"

#include "huxLdapLogging.h"

#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int GuidSize = 16;
constexpr int SidHeaderSize = 8;
constexpr int SidSubAuthoritySize = 4;
constexpr char SidRevision = 1;
constexpr quint64 SidAuthorityMask = (quint64(1) << 48) - 1;

// Attributes that hold password hashes or secrets: their values never reach a log.
bool isPasswordAttribute(const QString &lowerCaseName)
{
    static const QSet<QString> names { QStringLiteral("userpassword"),
                                       QStringLiteral("authpassword"),
                                       QStringLiteral("unicodepwd"),
                                       QStringLiteral("dbcspwd"),
                                       QStringLiteral("ntpwdhistory"),
                                       QStringLiteral("lmpwdhistory"),
                                       QStringLiteral("supplementalcredentials"),
                                       QStringLiteral("sambantpassword"),
                                       QStringLiteral("sambalmpassword") };
    return names.contains(lowerCaseName);
}

QString valueText(const QString &lowerCaseName, const QByteArray &value)
{
    if (isPasswordAttribute(lowerCaseName))
        return QStringLiteral("<hidden>");
    QString text;
    if (lowerCaseName == QLatin1String("objectguid"))
        text = huxLdap::guidToString(value);
    else if (lowerCaseName == QLatin1String("objectsid"))
        text = huxLdap::sidToString(value);
    else
        text = QString::fromUtf8(value);
    return text.isNull() ? QString::fromLatin1(value.toHex()) : text;
}

} // namespace

huxLdap::huxLdapEntry::huxLdapEntry() = default;
huxLdap::huxLdapEntry::huxLdapEntry(const huxLdapEntry &other) = default;
huxLdap::huxLdapEntry &huxLdap::huxLdapEntry::operator=(const huxLdapEntry &other) = default;
huxLdap::huxLdapEntry::~huxLdapEntry() = default;

QByteArray huxLdap::huxLdapEntry::firstValue(const QString &name,
                                             const QByteArray &defaultValue) const
{
    const auto found = attributes.constFind(name);
    if (found == attributes.constEnd() || found->isEmpty())
        return defaultValue;
    return found->first();
}

QString huxLdap::huxLdapEntry::toString() const
{
    QStringList lines { dn + QLatin1Char(':') };
    QStringList names = attributes.keys();
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        const QString lowerCaseName = name.toLower();
        for (const QByteArray &value : attributes.value(name))
            lines.append(name + QLatin1String(": ") + valueText(lowerCaseName, value));
    }
    return lines.join(QLatin1Char('\n'));
}

QString huxLdap::ldapResultToString(const QList<huxLdapEntry> &entries)
{
    if (entries.isEmpty())
        return QStringLiteral("[Empty result]");
    QStringList texts;
    for (const huxLdapEntry &entry : entries)
        texts.append(entry.toString());
    return texts.join(QLatin1Char('\n'));
}

QString huxLdap::ldapEscape(const QString &text)
{
    static const QString special = QStringLiteral(",\\#+<>;\"= ");
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped.size() == text.size() ? text : escaped;
}

QByteArray huxLdap::toEscapedHex(const QByteArray &bytes)
{
    if (bytes.isNull())
        return QByteArray();
    static const char digits[] = "0123456789abcdef";
    QByteArray escaped;
    escaped.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        escaped += '\\';
        escaped += digits[(uchar(byte) >> 4) & 0xf];
        escaped += digits[uchar(byte) & 0xf];
    }
    return escaped;
}

QUuid huxLdap::bytesToUuid(const QByteArray &bytes)
{
    if (bytes.size() != GuidSize) {
        qCWarning(lcHuxLdap) << "Invalid GUID" << bytes.toHex();
        return QUuid();
    }
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    return QUuid(qFromLittleEndian<quint32>(b), qFromLittleEndian<quint16>(b + 4),
                 qFromLittleEndian<quint16>(b + 6), b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                 b[15]);
}

QByteArray huxLdap::uuidToBytes(const QUuid &uuid)
{
    QByteArray bytes(GuidSize, Qt::Uninitialized);
    auto *b = reinterpret_cast<uchar *>(bytes.data());
    qToLittleEndian<quint32>(uuid.data1, b);
    qToLittleEndian<quint16>(uuid.data2, b + 4);
    qToLittleEndian<quint16>(uuid.data3, b + 6);
    std::copy(std::begin(uuid.data4), std::end(uuid.data4), b + 8);
    return bytes;
}

QString huxLdap::guidToString(const QByteArray &bytes)
{
    if (bytes.size() != GuidSize) {
        qCWarning(lcHuxLdap) << "Invalid GUID" << bytes.toHex();
        return QString();
    }
    return bytesToUuid(bytes).toString();
}

QString huxLdap::sidToString(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < SidHeaderSize || bytes.at(0) != SidRevision
        || bytes.size() < SidHeaderSize + SidSubAuthoritySize * int(b[1])) {
        qCWarning(lcHuxLdap) << "Invalid SID" << bytes.toHex();
        return QString();
    }
    quint64 authority = 0;
    for (int i = 2; i < SidHeaderSize; ++i)
        authority = (authority << 8) | b[i];
    QString text = QStringLiteral("S-1-") + QString::number(authority);
    for (int i = 0; i < int(b[1]); ++i) {
        const quint32 subAuthority =
            qFromLittleEndian<quint32>(b + SidHeaderSize + SidSubAuthoritySize * i);
        text += QLatin1Char('-') + QString::number(subAuthority);
    }
    return text;
}

QByteArray huxLdap::stringToSid(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("\\AS-1-([0-9]{1,15})(-[0-9]{1,10}){0,255}\\z"));
    if (!form.match(text).hasMatch())
        return QByteArray();
    const QStringList parts = text.split(QLatin1Char('-'));
    const int count = parts.size() - 3;
    QByteArray bytes(SidHeaderSize + SidSubAuthoritySize * count, '\0');
    auto *b = reinterpret_cast<uchar *>(bytes.data());
    b[0] = uchar(SidRevision);
    b[1] = uchar(count);
    const quint64 authority = parts.at(2).toULongLong() & SidAuthorityMask;
    for (int i = 0; i < 6; ++i)
        b[2 + i] = uchar(authority >> (8 * (5 - i)));
    for (int i = 0; i < count; ++i) {
        bool fits = false;
        const quint32 subAuthority = parts.at(3 + i).toUInt(&fits);
        qToLittleEndian<quint32>(fits ? subAuthority : 0,
                                 b + SidHeaderSize + SidSubAuthoritySize * i);
    }
    return bytes;
}
