// The LDAP client against a private slapd: binds of every kind, searches and
// the values they return.
#include "huxLdap.h"
#include "huxTestSlapd.h"
#include "messageRecorder.h"
#include "silentTcpServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

using namespace testSupport;

class tst_huxLdap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void initialize_data();
    void initialize();
    void dnWithEmptyPasswordIsRefusedWithoutMessage();
    void currentCredentialsNeverBindAnonymously();
    void unreachableServerReportsServerDown();
    void silentServerEndsEveryStepInTime_data();
    void silentServerEndsEveryStepInTime();
    void textWithNulIsNotSent();

    void searchBeforeInitializeFails();
    void searchKeepsBinaryValuesWhole();
    void searchWithoutAttributesReturnsAll();
    void searchWithoutDnLeavesDnNull();
    void searchOfMissingBaseFails();

private:
    huxTestSlapd m_slapd;
};

void tst_huxLdap::initTestCase()
{
    QVERIFY2(m_slapd.start(), qPrintable(m_slapd.errorString()));
    // libldap reads its TLS settings from the environment on its first use
    qputenv("LDAPTLS_CACERT", QFile::encodeName(m_slapd.caCertificateFile()));
}

// Each row binds and then searches for every person: whether the bind
// succeeds and how many people the bound identity may read.
void tst_huxLdap::initialize_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("bindDn");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("useTls");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("peopleRead");

    const QString host = huxTestSlapd::host();
    const QString jdoe = QStringLiteral("uid=jdoe,ou=people,dc=example,dc=com");
    QTest::newRow("simple bind") << host << jdoe << "jdoe-pw" << false << true << QString() << 7;
    QTest::newRow("simple bind over TLS")
        << host << jdoe << "jdoe-pw" << true << true << QString() << 7;
    QTest::newRow("wrong password")
        << host << jdoe << "wrong" << false << false
        << "ldap_bind_s failed with error \"LDAP_INVALID_CREDENTIALS\"" << 0;
    QTest::newRow("anonymous: empty, not null")
        << host << QString(QLatin1String("")) << QString(QLatin1String("")) << false << true
        << QString() << 0;
    QTest::newRow("current credentials on the socket: SASL EXTERNAL")
        << QString() << QString() << QString() << false << true << QString() << 7;
}

void tst_huxLdap::initialize()
{
    QFETCH(QString, host);
    QFETCH(QString, bindDn);
    QFETCH(QString, password);
    QFETCH(bool, useTls);
    QFETCH(bool, bound);
    QFETCH(QString, warning);
    QFETCH(int, peopleRead);

    if (host.isNull())
        host = m_slapd.ldapiUrl();
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    huxLdap ldap;
    QCOMPARE(ldap.initialize(host, bindDn, password, useTls ? m_slapd.tlsPort() : m_slapd.port(),
                             useTls),
             bound);
    if (!bound)
        return;
    if (peopleRead == 0) // the base itself is hidden from anonymous binds
        QTest::ignoreMessage(QtWarningMsg,
                             "ldap_search_s failed with error \"LDAP_NO_SUCH_OBJECT\"");
    const auto people =
        ldap.search(huxTestSlapd::suffix(), QStringLiteral("(objectClass=inetOrgPerson)"),
                    { QStringLiteral("uid") });
    QCOMPARE(people.size(), peopleRead);
}

void tst_huxLdap::dnWithEmptyPasswordIsRefusedWithoutMessage()
{
    huxLdap ldap;
    QVERIFY(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                            huxTestSlapd::adminPassword(), m_slapd.port()));
    {
        // an empty password would be an unauthenticated bind, which servers accept
        const messageRecorder log;
        QVERIFY(!ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                                 QString(QLatin1String("")), m_slapd.port()));
        QCOMPARE(log.lines(), QStringList());
    }
    // the session held before is closed all the same
    QTest::ignoreMessage(QtWarningMsg, "Search failed; LDAP not initialized.");
    QVERIFY(ldap.search(huxTestSlapd::suffix(), QString()).isEmpty());
}

void tst_huxLdap::currentCredentialsNeverBindAnonymously()
{
    // without a Kerberos ticket the GSSAPI bind fails; it must not become anonymous
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ldap_bind_s failed")));
    huxLdap ldap;
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), QString(), QString(), m_slapd.port()));
}

void tst_huxLdap::unreachableServerReportsServerDown()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    QTest::ignoreMessage(QtWarningMsg, "ldap_connect failed with error \"LDAP_SERVER_DOWN\"");
    huxLdap ldap;
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), QString(QLatin1String("")),
                             QString(QLatin1String("")), port));
}

void tst_huxLdap::silentServerEndsEveryStepInTime_data()
{
    QTest::addColumn<bool>("useTls");
    QTest::addColumn<QString>("failedStep");
    // plain: connected at once, then the bind waits for an answer;
    // LDAP over TLS: the handshake waits for the server's hello
    QTest::newRow("plain: the bind") << false << "ldap_bind_s";
    QTest::newRow("TLS: the handshake") << true << "ldap_connect";
}

void tst_huxLdap::silentServerEndsEveryStepInTime()
{
    QFETCH(bool, useTls);
    QFETCH(QString, failedStep);
    constexpr int TimeoutMs = 700;
    // without the time-out a silent server holds the call for ever; the grace only
    // absorbs a busy machine's scheduling
    constexpr int GraceMs = 6000;

    silentTcpServer silent;
    QVERIFY(silent.listen());
    huxLdap ldap;
    ldap.setTimeout(TimeoutMs);
    const messageRecorder log;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), QString(QLatin1String("")),
                             QString(QLatin1String("")), silent.port(), useTls));
    QVERIFY2(clock.elapsed() < TimeoutMs + GraceMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(silent.acceptedConnections(), 1);
    const auto warnings = log.matching(QtWarningMsg, failedStep + QLatin1String(" failed"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().text.contains(QLatin1String("no answer within 700 ms")),
             qPrintable(warnings.first().text));

    // a search on the unbound session the failed call left behind ends in time as well
    clock.restart();
    QVERIFY(ldap.search(huxTestSlapd::suffix(), QStringLiteral("(uid=jdoe)")).isEmpty());
    QVERIFY2(clock.elapsed() < TimeoutMs + GraceMs, qPrintable(QString::number(clock.elapsed())));
}

void tst_huxLdap::textWithNulIsNotSent()
{
    // cut at the NUL, this DN would bind as jdoe
    const QString dn =
        QStringLiteral("uid=jdoe,ou=people,dc=example,dc=com") + QChar(0) + QStringLiteral("x");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NUL character")));
    huxLdap ldap;
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), dn, QStringLiteral("jdoe-pw"), m_slapd.port()));
}

void tst_huxLdap::searchBeforeInitializeFails()
{
    QTest::ignoreMessage(QtWarningMsg, "Search failed; LDAP not initialized.");
    huxLdap ldap;
    QVERIFY(ldap.search(huxTestSlapd::suffix(), QStringLiteral("(uid=jdoe)")).isEmpty());
}

void tst_huxLdap::searchKeepsBinaryValuesWhole()
{
    huxLdap ldap;
    QVERIFY(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                            huxTestSlapd::adminPassword(), m_slapd.port()));
    const auto found = ldap.search(huxTestSlapd::suffix(), QStringLiteral("(uid=jdoe)"),
                                   { QStringLiteral("objectGUID"), QStringLiteral("objectSid") });
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().dn, QStringLiteral("uid=jdoe,ou=people,dc=example,dc=com"));
    const QByteArray guid = found.first().firstValue(QStringLiteral("objectGUID"));
    QCOMPARE(guid, QByteArray::fromHex("0000223344556677889900bbccddee00"));
    QCOMPARE(huxLdap::guidToString(guid), QStringLiteral("{33220000-5544-7766-8899-00bbccddee00}"));
    QCOMPARE(huxLdap::sidToString(found.first().firstValue(QStringLiteral("objectSid"))),
             QStringLiteral("S-1-5-21-1-2-3-1001"));
}

void tst_huxLdap::searchWithoutAttributesReturnsAll()
{
    huxLdap ldap;
    QVERIFY(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                            huxTestSlapd::adminPassword(), m_slapd.port()));
    // a null filter is no filter: every entry under the base
    const auto found =
        ldap.search(QStringLiteral("uid=mroe,ou=people,dc=example,dc=com"), QString());
    QCOMPARE(found.size(), 1);
    const auto attributes = found.first().attributes;
    QCOMPARE(attributes.value(QStringLiteral("sn")), QList<QByteArray> { "Roe" });
    QCOMPARE(attributes.value(QStringLiteral("cn")), QList<QByteArray> { "Mary Roe" });
    QVERIFY(attributes.contains(QStringLiteral("objectClass")));
}

void tst_huxLdap::searchWithoutDnLeavesDnNull()
{
    huxLdap ldap;
    QVERIFY(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                            huxTestSlapd::adminPassword(), m_slapd.port()));
    const auto found = ldap.search(huxTestSlapd::suffix(), QStringLiteral("(sn=Doe)"),
                                   { QStringLiteral("uid") }, false);
    QCOMPARE(found.size(), 2);
    for (const auto &entry : found) {
        QVERIFY(entry.dn.isNull());
        QVERIFY(entry.toString().startsWith(QLatin1String(":\nuid: ")));
    }
}

void tst_huxLdap::searchOfMissingBaseFails()
{
    huxLdap ldap;
    QVERIFY(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                            huxTestSlapd::adminPassword(), m_slapd.port()));
    QTest::ignoreMessage(QtWarningMsg, "ldap_search_s failed with error \"LDAP_NO_SUCH_OBJECT\"");
    QVERIFY(ldap.search(QStringLiteral("ou=nowhere,dc=example,dc=com"), QStringLiteral("(uid=*)"))
                .isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxLdap)
#include "tst_huxLdap.moc"
