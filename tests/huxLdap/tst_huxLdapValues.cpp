// The value side of the LDAP client: escapes, GUIDs, SIDs, entry text and
// result names. Expected bytes follow the documented layouts, not the code.
#include "huxLdap.h"
#include "huxLdapResultNames.h"
#include "huxLdapSyntax.h"

#include <QRegularExpression>
#include <QtTest>

using Entry = huxLdap::huxLdapEntry;

class tst_huxLdapValues : public QObject
{
    Q_OBJECT

private slots:
    void ldapEscape_data();
    void ldapEscape();
    void toEscapedHex();
    void filterValue_data();
    void filterValue();
    void firstRdn_data();
    void firstRdn();

    void guids();
    void invalidGuid();
    void sidToString_data();
    void sidToString();
    void stringToSid_data();
    void stringToSid();

    void entryText();
    void entryTextHidesPasswords();
    void firstValue();
    void resultNames_data();
    void resultNames();
};

void tst_huxLdapValues::ldapEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "jdoe"
                           << "jdoe";
    QTest::newRow("name with comma") << "Smith, John"
                                     << "Smith\\,\\ John";
    QTest::newRow("every special") << ",\\#+<>;\"= "
                                   << "\\,\\\\\\#\\+\\<\\>\\;\\\"\\=\\ ";
    QTest::newRow("mixed") << "a,b=c d"
                           << "a\\,b\\=c\\ d";
}

void tst_huxLdapValues::ldapEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(huxLdap::ldapEscape(text), escaped);
}

void tst_huxLdapValues::toEscapedHex()
{
    QVERIFY(huxLdap::toEscapedHex(QByteArray()).isNull());
    QCOMPARE(huxLdap::toEscapedHex(QByteArray("\x00\xff\x2a", 3)), QByteArray("\\00\\ff\\2a"));
}

void tst_huxLdapValues::filterValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "jdoe"
                           << "jdoe";
    QTest::newRow("wildcard") << "jd*"
                              << "jd\\2A";
    QTest::newRow("filter injection") << "*)(uid=*"
                                      << "\\2A\\29\\28uid=\\2A";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\5Cb";
    QTest::newRow("NUL") << QString(QStringLiteral("jd") + QChar(0) + QStringLiteral("x"))
                         << "jd\\00x";
    QTest::newRow("DN characters stay") << "cn=Sales\\, East"
                                        << "cn=Sales\\5C, East";
}

void tst_huxLdapValues::filterValue()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(huxLdapSyntax::filterValue(value), escaped);
}

void tst_huxLdapValues::firstRdn_data()
{
    QTest::addColumn<QString>("dn");
    QTest::addColumn<QStringList>("pairs");
    QTest::newRow("plain") << "CN=Administrators,CN=Builtin,DC=example,DC=com"
                           << QStringList { "CN", "Administrators" };
    QTest::newRow("escaped comma")
        << "cn=Sales\\, East,ou=groups,dc=example,dc=com" << QStringList { "cn", "Sales, East" };
    QTest::newRow("hex escape") << "cn=Sales\\2C East,ou=groups"
                                << QStringList { "cn", "Sales, East" };
    QTest::newRow("multi-valued") << "cn=a+uid=b,dc=x" << QStringList { "cn", "a", "uid", "b" };
    QTest::newRow("binary value") << "cn=#0403414243,dc=x" << QStringList();
    QTest::newRow("not a DN") << "Admin" << QStringList();
}

void tst_huxLdapValues::firstRdn()
{
    QFETCH(QString, dn);
    QFETCH(QStringList, pairs);
    QStringList parsed;
    for (const auto &pair : huxLdapSyntax::firstRdn(dn))
        parsed << pair.type << pair.value;
    QCOMPARE(parsed, pairs);
}

void tst_huxLdapValues::guids()
{
    const QByteArray bytes = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QCOMPARE(huxLdap::guidToString(bytes),
             QStringLiteral("{33221100-5544-7766-8899-aabbccddeeff}"));
    const QUuid uuid = huxLdap::bytesToUuid(bytes);
    QCOMPARE(uuid, QUuid(QStringLiteral("{33221100-5544-7766-8899-aabbccddeeff}")));
    QCOMPARE(huxLdap::uuidToBytes(uuid), bytes);
}

void tst_huxLdapValues::invalidGuid()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid GUID")));
    QVERIFY(huxLdap::bytesToUuid(QByteArray(15, 'a')).isNull());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid GUID")));
    QVERIFY(huxLdap::guidToString(QByteArray(17, 'a')).isNull());
}

void tst_huxLdapValues::sidToString_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("builtin administrators")
        << QByteArray::fromHex("01020000000000052000000020020000") << "S-1-5-32-544";
    QTest::newRow("no sub-authorities") << QByteArray::fromHex("0100000000000005") << "S-1-5";
    QTest::newRow("48-bit authority, trailing bytes ignored")
        << QByteArray::fromHex("0101ffffffffffffffffffff00") << "S-1-281474976710655-4294967295";
    QTest::newRow("7 bytes") << QByteArray::fromHex("01000000000005") << QString();
    QTest::newRow("revision 2") << QByteArray::fromHex("0200000000000005") << QString();
    QTest::newRow("count beyond data")
        << QByteArray::fromHex("010200000000000520000000") << QString();
}

void tst_huxLdapValues::sidToString()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    if (text.isNull())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid SID")));
    QCOMPARE(huxLdap::sidToString(bytes), text);
}

void tst_huxLdapValues::stringToSid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("domain user") << "S-1-5-21-1-2-3-1001"
                                 << QByteArray::fromHex(
                                        "010500000000000515000000010000000200000003000000e9030000");
    QTest::newRow("authority only") << "S-1-5" << QByteArray::fromHex("0100000000000005");
    QTest::newRow("sub-authority too large reads 0")
        << "S-1-5-4294967296" << QByteArray::fromHex("010100000000000500000000");
    QTest::newRow("lower case") << "s-1-5" << QByteArray();
    QTest::newRow("revision 2") << "S-2-5" << QByteArray();
    QTest::newRow("trailing dash") << "S-1-5-" << QByteArray();
}

void tst_huxLdapValues::stringToSid()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(huxLdap::stringToSid(text), bytes);
    if (!bytes.isNull() && !text.endsWith(QLatin1String("4294967296")))
        QCOMPARE(huxLdap::sidToString(bytes), text);
}

void tst_huxLdapValues::entryText()
{
    Entry entry;
    entry.dn = QStringLiteral("uid=jdoe,dc=x");
    entry.attributes.insert(QStringLiteral("sn"), { "Doe" });
    entry.attributes.insert(QStringLiteral("cn"), { "John", QByteArray("J\0hidden", 8) });
    entry.attributes.insert(QStringLiteral("objectSid"),
                            { QByteArray::fromHex("01020000000000052000000020020000") });
    entry.attributes.insert(QStringLiteral("objectGUID"), { QByteArray::fromHex("00ff") });
    entry.attributes.insert(QStringLiteral("Zeta"), {});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid GUID")));
    const QString text = entry.toString();
    // names sorted case-sensitively; text up to a zero byte; bad GUID as hex
    QCOMPARE(text,
             QStringLiteral("uid=jdoe,dc=x:\n"
                            "cn: John\n"
                            "cn: J\n"
                            "objectGUID: 00ff\n"
                            "objectSid: S-1-5-32-544\n"
                            "sn: Doe"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid GUID")));
    QCOMPARE(huxLdap::ldapResultToString({ entry, Entry() }), text + QStringLiteral("\n:"));
    QCOMPARE(huxLdap::ldapResultToString({}), QStringLiteral("[Empty result]"));
}

void tst_huxLdapValues::entryTextHidesPasswords()
{
    Entry entry;
    entry.dn = QStringLiteral("uid=jdoe,dc=x");
    entry.attributes.insert(QStringLiteral("userPassword"), { "{SSHA}c2VjcmV0" });
    entry.attributes.insert(QStringLiteral("unicodePwd"), { "secret" });
    const QString text = entry.toString();
    QVERIFY2(!text.contains(QLatin1String("c2VjcmV0")) && !text.contains(QLatin1String("secret")),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("userPassword: ")));
}

void tst_huxLdapValues::firstValue()
{
    Entry entry;
    entry.attributes.insert(QStringLiteral("cn"), { "first", "second" });
    entry.attributes.insert(QStringLiteral("empty"), {});
    const Entry copy = entry;
    QCOMPARE(copy.firstValue(QStringLiteral("cn")), QByteArray("first"));
    QCOMPARE(copy.firstValue(QStringLiteral("CN"), "default"), QByteArray("default"));
    QCOMPARE(copy.firstValue(QStringLiteral("empty"), "default"), QByteArray("default"));
    QVERIFY(copy.firstValue(QStringLiteral("missing")).isNull());
}

void tst_huxLdapValues::resultNames_data()
{
    QTest::addColumn<qulonglong>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("success") << 0ull << "LDAP_SUCCESS";
    QTest::newRow("credentials") << 49ull << "LDAP_INVALID_CREDENTIALS";
    QTest::newRow("server down") << 0x51ull << "LDAP_SERVER_DOWN";
    QTest::newRow("unnamed") << 91ull << "[0x5b]";
}

void tst_huxLdapValues::resultNames()
{
    QFETCH(qulonglong, code);
    QFETCH(QString, name);
    QCOMPARE(ldapErrorName(code), name);
}

QTEST_GUILESS_MAIN(tst_huxLdapValues)
#include "tst_huxLdapValues.moc"
