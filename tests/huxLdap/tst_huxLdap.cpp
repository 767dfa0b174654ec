// The LDAP client against private slapds: binds of every kind over every
// transport, the directory's certificate checked whatever the environment
// says, searches and the values they return.
#include "huxLdap.h"
#include "huxStallingLdapProxy.h"
#include "huxTestProgram.h"
#include "huxTestSlapd.h"
#include "messageRecorder.h"
#include "silentTcpServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

using namespace testSupport;

Q_DECLARE_METATYPE(huxLdap::Transport)
Q_DECLARE_METATYPE(huxLdap::Error)

namespace {

// The servers of the certificate cases and the CA files a client may trust.
enum class Server { TestCa, SelfSigned, OtherName, TestCaPlainPort };
enum class Trust { TestCa, SelfSigned, OtherName, SystemCas };

} // namespace

Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(Trust)

class tst_huxLdap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void initialize_data();
    void initialize();
    void certificateChecked_data();
    void certificateChecked();
    void plainOnlyWhenAllowed_data();
    void plainOnlyWhenAllowed();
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
    // A client that trusts the test CA.
    void trustTestCa(huxLdap *ldap) const
    {
        ldap->setCaCertificateFile(m_slapd.caCertificateFile());
    }

    huxTestSlapd m_slapd;
    huxTestSlapd m_selfSigned; // its certificate names 127.0.0.1
    huxTestSlapd m_otherName; // its self-signed certificate names another host
};

void tst_huxLdap::initTestCase()
{
    m_selfSigned.setSelfSignedCertificate(QStringLiteral("IP:127.0.0.1"));
    m_otherName.setSelfSignedCertificate(QStringLiteral("DNS:directory.invalid"));
    for (huxTestSlapd *slapd : { &m_slapd, &m_selfSigned, &m_otherName })
        QVERIFY2(slapd->start(), qPrintable(slapd->errorString()));
    // libldap reads these on its first use. They switch off every check in a
    // client that leaves its TLS settings to the environment (and ldap.conf):
    // ours must check all the same.
    qputenv("LDAPTLS_REQCERT", "never");
    qputenv("LDAPTLS_REQSAN", "never");
    qputenv("LDAPTLS_CACERT", QFile::encodeName(m_slapd.caCertificateFile()));
}

// Each row binds and then searches for every person: whether the bind
// succeeds and how many people the bound identity may read.
void tst_huxLdap::initialize_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("bindDn");
    QTest::addColumn<QString>("password");
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("peopleRead");

    const QString host = huxTestSlapd::host();
    const QString jdoe = QStringLiteral("uid=jdoe,ou=people,dc=example,dc=com");
    QTest::newRow("simple bind over StartTLS")
        << host << jdoe << "jdoe-pw" << huxLdap::StartTls << true << QString() << 7;
    QTest::newRow("simple bind over ldaps")
        << host << jdoe << "jdoe-pw" << huxLdap::Ldaps << true << QString() << 7;
    QTest::newRow("simple bind without TLS, allowed")
        << host << jdoe << "jdoe-pw" << huxLdap::Plain << true << QString() << 7;
    QTest::newRow("wrong password")
        << host << jdoe << "wrong" << huxLdap::StartTls << false
        << "ldap_bind_s failed with error \"LDAP_INVALID_CREDENTIALS\"" << 0;
    QTest::newRow("anonymous: empty, not null")
        << host << QString(QLatin1String("")) << QString(QLatin1String("")) << huxLdap::StartTls
        << true << QString() << 0;
    QTest::newRow("current credentials on the socket: SASL EXTERNAL")
        << QString() << QString() << QString() << huxLdap::StartTls << true << QString() << 7;
}

void tst_huxLdap::initialize()
{
    QFETCH(QString, host);
    QFETCH(QString, bindDn);
    QFETCH(QString, password);
    QFETCH(huxLdap::Transport, transport);
    QFETCH(bool, bound);
    QFETCH(QString, warning);
    QFETCH(int, peopleRead);

    if (host.isNull())
        host = m_slapd.ldapiUrl(); // the local socket needs no TLS
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    huxLdap ldap;
    trustTestCa(&ldap);
    ldap.setAllowPlainConnection(transport == huxLdap::Plain);
    QCOMPARE(ldap.initialize(host, bindDn, password,
                             transport == huxLdap::Ldaps ? m_slapd.tlsPort() : m_slapd.port(),
                             transport),
             bound);
    QCOMPARE(ldap.error(), bound ? huxLdap::NoError : huxLdap::InvalidCredentials);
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

// Each row connects over one transport to a server with a certificate of some
// kind, trusting a CA file of some kind, and binds anonymously.
void tst_huxLdap::certificateChecked_data()
{
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::addColumn<Server>("server");
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<huxLdap::Error>("error");

    for (const huxLdap::Transport transport : { huxLdap::Ldaps, huxLdap::StartTls }) {
        const char *name = transport == huxLdap::Ldaps ? "ldaps" : "StartTLS";
        const auto row = [name](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", name, what);
        };
        row("certificate from the trusted CA")
            << transport << Server::TestCa << Trust::TestCa << huxLdap::NoError;
        row("self-signed certificate trusted as its own CA")
            << transport << Server::SelfSigned << Trust::SelfSigned << huxLdap::NoError;
        row("self-signed certificate")
            << transport << Server::SelfSigned << Trust::TestCa << huxLdap::CertificateNotTrusted;
        row("certificate from another CA than the configured one")
            << transport << Server::TestCa << Trust::SelfSigned << huxLdap::CertificateNotTrusted;
        row("test CA named by the environment only, the system's CAs configured")
            << transport << Server::TestCa << Trust::SystemCas << huxLdap::CertificateNotTrusted;
        row("trusted certificate for another host name")
            << transport << Server::OtherName << Trust::OtherName << huxLdap::CertificateNotTrusted;
    }
    QTest::newRow("ldaps, a port without TLS: unreachable, no certificate at fault")
        << huxLdap::Ldaps << Server::TestCaPlainPort << Trust::TestCa
        << huxLdap::DirectoryUnreachable;
}

void tst_huxLdap::certificateChecked()
{
    QFETCH(huxLdap::Transport, transport);
    QFETCH(Server, server);
    QFETCH(Trust, trust);
    QFETCH(huxLdap::Error, error);

    const huxTestSlapd &slapd = server == Server::SelfSigned ? m_selfSigned
        : server == Server::OtherName                        ? m_otherName
                                                             : m_slapd;
    const int port = transport == huxLdap::Ldaps && server != Server::TestCaPlainPort
        ? slapd.tlsPort()
        : slapd.port();
    const QString caFile = trust == Trust::TestCa ? m_slapd.caCertificateFile()
        : trust == Trust::SelfSigned              ? m_selfSigned.serverCertificateFile()
        : trust == Trust::OtherName               ? m_otherName.serverCertificateFile()
                                                  : QString();

    huxLdap ldap;
    ldap.setCaCertificateFile(caFile);
    const messageRecorder log;
    const QString empty(QLatin1String(""));
    QCOMPARE(ldap.initialize(huxTestSlapd::host(), empty, empty, port, transport),
             error == huxLdap::NoError);
    QCOMPARE(ldap.error(), error);
    const QString text = ldap.errorString();
    const auto certificateWarnings =
        log.matching(QtWarningMsg, QStringLiteral("the directory's certificate is not trusted: "));
    if (error == huxLdap::NoError) {
        QCOMPARE(text, QString());
        QCOMPARE(log.lines(), QStringList());
        return;
    }
    if (error == huxLdap::DirectoryUnreachable) {
        QVERIFY2(text.startsWith(QLatin1String("the directory cannot be reached: ")),
                 qPrintable(text));
        QCOMPARE(certificateWarnings.size(), 0);
        return;
    }
    // reported as what it is, once, and not as a server that is down
    QVERIFY2(text.startsWith(QLatin1String("the directory's certificate is not trusted: ")),
             qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("LDAP_SERVER_DOWN")), qPrintable(text));
    QCOMPARE(certificateWarnings.size(), 1);
    QCOMPARE(log.matching(QtWarningMsg, QStringLiteral("ldap_")).size(), 0);

    // the environment really does let a client that leaves the checks to it
    // accept this server: ldap-utils' client binds anonymously
    huxTestProgram reference;
    QStringList arguments { QStringLiteral("-x"), QStringLiteral("-H"),
                            QStringLiteral("%1://%2:%3")
                                .arg(transport == huxLdap::Ldaps ? "ldaps" : "ldap",
                                     huxTestSlapd::host())
                                .arg(port) };
    if (transport == huxLdap::StartTls)
        arguments << QStringLiteral("-ZZ");
    QVERIFY(reference.start(QStringLiteral("ldapwhoami"), arguments));
    QCOMPARE(reference.waitForExit(30000), 0);
}

// Plain LDAP is a choice the caller makes: asked for as the transport, or
// left to when the server refuses StartTLS.
void tst_huxLdap::plainOnlyWhenAllowed_data()
{
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::addColumn<bool>("serverRefusesStartTls");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<huxLdap::Error>("error");
    QTest::addColumn<QString>("warningStart");

    QTest::newRow("plain asked for, not allowed: refused before connecting")
        << huxLdap::Plain << false << false << huxLdap::PlainConnectionNotAllowed
        << "LDAP without TLS is not allowed";
    QTest::newRow("plain asked for and allowed")
        << huxLdap::Plain << false << true << huxLdap::NoError << QString();
    QTest::newRow("StartTLS refused, plain not allowed")
        << huxLdap::StartTls << true << false << huxLdap::StartTlsRefused
        << "the directory refused StartTLS: \"LDAP_PROTOCOL_ERROR\" \"StartTLS is not offered "
           "here\" - not binding without TLS (plain connections are not allowed)";
    QTest::newRow("StartTLS refused, plain allowed: binds without TLS")
        << huxLdap::StartTls << true << true << huxLdap::NoError
        << "the directory refused StartTLS: \"LDAP_PROTOCOL_ERROR\" \"StartTLS is not offered "
           "here\" - binding without TLS, as plain connections are allowed";
}

void tst_huxLdap::plainOnlyWhenAllowed()
{
    QFETCH(huxLdap::Transport, transport);
    QFETCH(bool, serverRefusesStartTls);
    QFETCH(bool, allowPlain);
    QFETCH(huxLdap::Error, error);
    QFETCH(QString, warningStart);

    huxStallingLdapProxy directory(quint16(m_slapd.port()));
    directory.setRefuseStartTls(serverRefusesStartTls);
    QVERIFY(directory.listen());
    if (!warningStart.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(warningStart)));
    huxLdap ldap;
    trustTestCa(&ldap);
    ldap.setAllowPlainConnection(allowPlain);
    QCOMPARE(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::clerkDn(),
                             huxTestSlapd::clerkPassword(), directory.port(), transport),
             error == huxLdap::NoError);
    QCOMPARE(ldap.error(), error);
    if (error == huxLdap::StartTlsRefused)
        QCOMPARE(ldap.errorString(),
                 QStringLiteral("the directory refused StartTLS: LDAP_PROTOCOL_ERROR (StartTLS is "
                                "not offered here)"));
    if (error == huxLdap::PlainConnectionNotAllowed) {
        QVERIFY(ldap.errorString().startsWith(QLatin1String("LDAP without TLS is not allowed")));
        // nothing was opened: a search finds no session
        QTest::ignoreMessage(QtWarningMsg, "Search failed; LDAP not initialized.");
        QVERIFY(ldap.search(huxTestSlapd::suffix(), QStringLiteral("(uid=jdoe)")).isEmpty());
        QCOMPARE(ldap.error(), huxLdap::NotInitialized);
    }
}

void tst_huxLdap::dnWithEmptyPasswordIsRefusedWithoutMessage()
{
    huxLdap ldap;
    trustTestCa(&ldap);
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
    trustTestCa(&ldap);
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
    trustTestCa(&ldap);
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), QString(QLatin1String("")),
                             QString(QLatin1String("")), port));
    QCOMPARE(ldap.error(), huxLdap::DirectoryUnreachable);
    QCOMPARE(ldap.errorString(),
             QStringLiteral("the directory cannot be reached: LDAP_SERVER_DOWN"));
}

void tst_huxLdap::silentServerEndsEveryStepInTime_data()
{
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::addColumn<QString>("failedStep");
    // connected at once, then StartTLS or the bind waits for an answer;
    // ldaps: the handshake waits for the server's hello
    QTest::newRow("StartTLS: the request") << huxLdap::StartTls << "ldap_start_tls_s";
    QTest::newRow("ldaps: the handshake") << huxLdap::Ldaps << "ldap_connect";
    QTest::newRow("plain: the bind") << huxLdap::Plain << "ldap_bind_s";
}

void tst_huxLdap::silentServerEndsEveryStepInTime()
{
    QFETCH(huxLdap::Transport, transport);
    QFETCH(QString, failedStep);
    constexpr int TimeoutMs = 700;
    // without the time-out a silent server holds the call for ever; the grace only
    // absorbs a busy machine's scheduling
    constexpr int GraceMs = 6000;

    silentTcpServer silent;
    QVERIFY(silent.listen());
    huxLdap ldap;
    trustTestCa(&ldap);
    ldap.setAllowPlainConnection(transport == huxLdap::Plain);
    ldap.setTimeout(TimeoutMs);
    const messageRecorder log;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), QString(QLatin1String("")),
                             QString(QLatin1String("")), silent.port(), transport));
    QVERIFY2(clock.elapsed() < TimeoutMs + GraceMs, qPrintable(QString::number(clock.elapsed())));
    // no second try with the certificate unchecked once the time is up
    QCOMPARE(silent.acceptedConnections(), 1);
    const auto warnings = log.matching(QtWarningMsg, failedStep + QLatin1String(" failed"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().text.contains(QLatin1String("no answer within 700 ms")),
             qPrintable(warnings.first().text));
    QCOMPARE(ldap.error(), huxLdap::DirectoryUnreachable);
    QVERIFY2(ldap.errorString().endsWith(QLatin1String("no answer within 700 ms")),
             qPrintable(ldap.errorString()));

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
    trustTestCa(&ldap);
    QVERIFY(!ldap.initialize(huxTestSlapd::host(), dn, QStringLiteral("jdoe-pw"), m_slapd.port()));
}

void tst_huxLdap::searchBeforeInitializeFails()
{
    QTest::ignoreMessage(QtWarningMsg, "Search failed; LDAP not initialized.");
    huxLdap ldap;
    trustTestCa(&ldap);
    QVERIFY(ldap.search(huxTestSlapd::suffix(), QStringLiteral("(uid=jdoe)")).isEmpty());
}

void tst_huxLdap::searchKeepsBinaryValuesWhole()
{
    huxLdap ldap;
    trustTestCa(&ldap);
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
    trustTestCa(&ldap);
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
    trustTestCa(&ldap);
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
    trustTestCa(&ldap);
    QVERIFY(ldap.initialize(huxTestSlapd::host(), huxTestSlapd::adminDn(),
                            huxTestSlapd::adminPassword(), m_slapd.port()));
    QTest::ignoreMessage(QtWarningMsg, "ldap_search_s failed with error \"LDAP_NO_SUCH_OBJECT\"");
    QVERIFY(ldap.search(QStringLiteral("ou=nowhere,dc=example,dc=com"), QStringLiteral("(uid=*)"))
                .isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxLdap)
#include "tst_huxLdap.moc"
