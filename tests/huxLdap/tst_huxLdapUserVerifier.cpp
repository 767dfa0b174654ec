// The login verifier against a private slapd: every result code and the
// failure text beside it, logins that try to change the search, exact group
// matches, passwords as typed, and the transports it reaches the directory by.
#include "huxLdapUserVerifier.h"
#include "huxStallingLdapProxy.h"
#include "huxTestSlapd.h"
#include "messageRecorder.h"
#include "silentTcpServer.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QtTest>

using namespace testSupport;

Q_DECLARE_METATYPE(huxLdap::Transport)

namespace {

const QString People = QStringLiteral("ou=people,dc=example,dc=com");
const QString Template = QStringLiteral("uid=$login,ou=people,dc=example,dc=com");

// One bound covers a whole login; steps bounded one by one would take up to three
// times as long. Half a bound of grace absorbs a busy machine's scheduling.
constexpr qint64 OneBoundWithGraceMs =
    huxLdapUserVerifier::VerifyTimeoutMs + huxLdapUserVerifier::VerifyTimeoutMs / 2;

// How a row configures the verifier.
struct Setup
{
    QString bindUserDn;
    QString bindUserPassword;
    QStringList groups;
    QString additionalFilter;
    QString uidAttribute = QStringLiteral("uid");
    bool noServer = false;
};

// How a row reaches the directory.
struct Connection
{
    enum Server { Directory, RefusingStartTls, Closed };
    Server server = Directory;
    huxLdap::Transport transport = huxLdap::StartTls;
    bool allowPlain = false;
    bool trustTestCa = true;
};

Setup direct(const QStringList &groups = {})
{
    Setup setup;
    setup.groups = groups;
    return setup;
}

Setup service(const QStringList &groups = {}, const QString &additionalFilter = QString())
{
    Setup setup;
    setup.bindUserDn = huxTestSlapd::adminDn();
    setup.bindUserPassword = huxTestSlapd::adminPassword();
    setup.groups = groups;
    setup.additionalFilter = additionalFilter;
    return setup;
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Connection)

class tst_huxLdapUserVerifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void verify_data();
    void verify();
    void transports_data();
    void transports();
    void failureText_data();
    void failureText();
    void emptyLoginKeepsMatchingGroup();
    void secretsNeverReachTheLog();
    void silentServerFailsInTime_data();
    void silentServerFailsInTime();
    void slowDirectoryWithinOneBound_data();
    void slowDirectoryWithinOneBound();

private:
    void configure(huxLdapUserVerifier *verifier, const Setup &setup) const;

    huxTestSlapd m_slapd;
};

void tst_huxLdapUserVerifier::initTestCase()
{
    QVERIFY2(m_slapd.start(), qPrintable(m_slapd.errorString()));
    // read by libldap on its first use; the certificate is checked all the same
    qputenv("LDAPTLS_REQCERT", "never");
}

void tst_huxLdapUserVerifier::configure(huxLdapUserVerifier *verifier, const Setup &setup) const
{
    verifier->setServerAddress(setup.noServer ? QString() : huxTestSlapd::host());
    verifier->setServerPort(m_slapd.port());
    verifier->setCaCertificateFile(m_slapd.caCertificateFile());
    verifier->setBaseDn(huxTestSlapd::suffix());
    verifier->setUserBaseDn(People);
    verifier->setBindUserDn(setup.bindUserDn);
    verifier->setBindUserPassword(setup.bindUserPassword);
    verifier->setUidAttribute(setup.uidAttribute);
    verifier->setAdditionalFilter(setup.additionalFilter);
    verifier->setUserGroups(setup.groups);
}

void tst_huxLdapUserVerifier::verify_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("matchingGroup");

    using V = huxLdapUserVerifier;
    const QString pw = QStringLiteral("jdoe-pw");
    const QString none;

    QTest::newRow("direct, no groups") << direct() << "jdoe" << pw << int(V::VerifyOk) << none;
    QTest::newRow("direct, in group")
        << direct({ "Staff" }) << "jdoe" << pw << int(V::VerifyOk) << "Staff";
    QTest::newRow("direct, wrong password") << direct() << "jdoe"
                                            << "wrong" << int(V::VerifyFailed) << none;
    QTest::newRow("direct, login trimmed")
        << direct() << "  jdoe " << pw << int(V::VerifyOk) << none;
    QTest::newRow("direct, template")
        << Setup { Template, {}, {}, {} } << "jdoe" << pw << int(V::VerifyOk) << none;
    QTest::newRow("direct, comma and space escaped in DN")
        << direct() << "smith, j"
        << "smith-pw" << int(V::VerifyOk) << none;
    QTest::newRow("service, ok") << service({ "Research" }) << "jdoe" << pw << int(V::VerifyOk)
                                 << "Research";
    QTest::newRow("service, wrong password") << service() << "jdoe"
                                             << "wrong" << int(V::VerifyFailed) << none;
    QTest::newRow("service, empty password") << service() << "jdoe"
                                             << "" << int(V::VerifyFailed) << none;
    QTest::newRow("service, two entries") << Setup { huxTestSlapd::adminDn(),
                                                     huxTestSlapd::adminPassword(),
                                                     {},
                                                     {},
                                                     QStringLiteral("sn") }
                                          << "Doe" << pw << int(V::VerifyFailed) << none;
    QTest::newRow("not in an authorized group")
        << direct({ "Administrators" }) << "jdoe" << pw << int(V::VerifyNotInGroup) << none;
    QTest::newRow("no server") << Setup { {}, {}, {}, {}, QStringLiteral("uid"), true } << "jdoe"
                               << pw << int(V::VerifyNotConfigured) << none;
    QTest::newRow("no uid attribute") << Setup { {}, {}, {}, {}, QString() } << "jdoe" << pw
                                      << int(V::VerifyNotConfigured) << none;
    QTest::newRow("empty login") << direct() << "" << pw << int(V::VerifyEmptyLogin) << none;

    // The typed password is checked even when a configured one made the first bind.
    const Setup sharedPassword { Template, QStringLiteral("jdoe-pw"), {}, {} };
    QTest::newRow("configured password, typed one wrong")
        << sharedPassword << "jdoe"
        << "wrong" << int(V::VerifyFailed) << none;
    QTest::newRow("configured password, typed one right")
        << sharedPassword << "jdoe" << pw << int(V::VerifyOk) << none;

    // Passwords are used as typed.
    QTest::newRow("password with spaces") << direct() << "spacey"
                                          << " padded pw " << int(V::VerifyOk) << none;
    QTest::newRow("password with spaces, trimmed") << direct() << "spacey"
                                                   << "padded pw" << int(V::VerifyFailed) << none;

    // Logins that would widen the search to jdoe (the only employee 1) unescaped.
    const Setup narrowed = service({}, QStringLiteral("employeeNumber=1"));
    QTest::newRow("wildcard login") << narrowed << "*" << pw << int(V::VerifyFailed) << none;
    QTest::newRow("filter injection")
        << narrowed << "*)(uid=*" << pw << int(V::VerifyFailed) << none;
    QTest::newRow("parentheses") << narrowed << "jdoe)(" << pw << int(V::VerifyFailed) << none;
    QTest::newRow("wildcard matched literally") << service() << "jd*"
                                                << "star-pw" << int(V::VerifyOk) << none;
    QTest::newRow("literal wildcard is not jdoe")
        << service() << "jd*" << pw << int(V::VerifyFailed) << none;
    QTest::newRow("NUL in login") << direct()
                                  << QString(QStringLiteral("jdoe") + QChar(0)
                                             + QStringLiteral("x"))
                                  << pw << int(V::VerifyFailed) << none;

    // Groups match by the whole common name, in any letter case, first configured wins.
    QTest::newRow("prefix of a group name") << direct({ "Admin" }) << "mroe"
                                            << "mroe-pw" << int(V::VerifyNotInGroup) << none;
    QTest::newRow("whole group name, other case")
        << direct({ "Admin", "ADMINISTRATORS" }) << "mroe"
        << "mroe-pw" << int(V::VerifyOk) << "ADMINISTRATORS";
    QTest::newRow("first configured group wins")
        << direct({ "Research", "Staff" }) << "jdoe" << pw << int(V::VerifyOk) << "Research";
    QTest::newRow("group name with comma and space")
        << direct({ "Sales, East" }) << "jdoe" << pw << int(V::VerifyOk) << "Sales, East";
    QTest::newRow("group reached through a nested group only")
        << direct({ "Everyone" }) << "jdoe" << pw << int(V::VerifyNotInGroup) << none;
}

void tst_huxLdapUserVerifier::verify()
{
    QFETCH(Setup, setup);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, result);
    QFETCH(QString, matchingGroup);

    huxLdapUserVerifier verifier;
    configure(&verifier, setup);
    const messageRecorder log; // the failed binds warn
    QCOMPARE(verifier.verify(login, password), result);
    QCOMPARE(verifier.matchingGroup(), matchingGroup);
}

// Each row reaches the directory in one way and verifies jdoe.
void tst_huxLdapUserVerifier::transports_data()
{
    QTest::addColumn<QString>("serverAddress"); // %1: the plain port, %2: the ldaps port
    QTest::addColumn<int>("serverPort");
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::addColumn<bool>("useLdapSsl");
    QTest::addColumn<bool>("allowPlain");

    const QString host = huxTestSlapd::host();
    QTest::newRow("StartTLS, the default") << host << 1 << huxLdap::StartTls << false << false;
    QTest::newRow("ldaps") << host << 2 << huxLdap::Ldaps << true << false;
    QTest::newRow("ldaps URL") << "ldaps://" + host + ":%2" << -1 << huxLdap::StartTls << false
                               << false;
    QTest::newRow("ldap URL: StartTLS")
        << "ldap://" + host + ":%1" << -1 << huxLdap::StartTls << false << false;
    QTest::newRow("plain, allowed") << host << 1 << huxLdap::Plain << false << true;
}

void tst_huxLdapUserVerifier::transports()
{
    QFETCH(QString, serverAddress);
    QFETCH(int, serverPort);
    QFETCH(huxLdap::Transport, transport);
    QFETCH(bool, useLdapSsl);
    QFETCH(bool, allowPlain);

    huxLdapUserVerifier verifier;
    configure(&verifier, service({ "Research" }));
    verifier.setServerAddress(
        serverAddress.replace(QLatin1String("%1"), QString::number(m_slapd.port()))
            .replace(QLatin1String("%2"), QString::number(m_slapd.tlsPort())));
    verifier.setServerPort(serverPort == 1       ? m_slapd.port()
                               : serverPort == 2 ? m_slapd.tlsPort()
                                                 : -1);
    verifier.setTransport(transport);
    QCOMPARE(verifier.useLdapSSL(), useLdapSsl);
    verifier.setAllowPlainConnection(allowPlain);
    const messageRecorder log;
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
             int(huxLdapUserVerifier::VerifyOk));
    QCOMPARE(verifier.failureText(), QString());
    QCOMPARE(log.matching(QtWarningMsg, QString()).size(), 0);

    // false now means StartTLS, not plain LDAP
    verifier.setUseLdapSSL(false);
    QCOMPARE(verifier.transport(), huxLdap::StartTls);
}

// Each row fails (or passes) a verify in one way: the failure text says why,
// overwriting that of an earlier verify, and never holds a password.
void tst_huxLdapUserVerifier::failureText_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Connection>("connection");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("failure"); // the whole text, or its start before "..."

    const QString pw = QStringLiteral("jdoe-pw");
    const QString wrong = QStringLiteral("the user name or password is wrong");
    const Connection tls;
    Setup refusedService = service();
    refusedService.bindUserPassword = QStringLiteral("not-the-admin-pw");

    QTest::newRow("verified") << direct() << tls << "jdoe" << pw << QString();
    QTest::newRow("direct, wrong password") << direct() << tls << "jdoe"
                                            << "wrong-pw" << wrong;
    QTest::newRow("service, wrong password") << service() << tls << "jdoe"
                                             << "wrong-pw" << wrong;
    QTest::newRow("service, empty password") << service() << tls << "jdoe"
                                             << "" << wrong;
    QTest::newRow("service, no such user") << service() << tls << "nobody" << pw << wrong;
    QTest::newRow("service account refused") << refusedService << tls << "jdoe" << pw
                                             << "the directory refused the configured bind user";
    QTest::newRow("not in a group") << direct({ "Administrators" }) << tls << "jdoe" << pw
                                    << "the user is not a member of an authorized group";
    QTest::newRow("no server") << Setup { {}, {}, {}, {}, QStringLiteral("uid"), true } << tls
                               << "jdoe" << pw
                               << "the directory login is not configured: no server address";
    QTest::newRow("empty login") << direct() << tls << "" << pw << "the user name is empty";
    QTest::newRow("certificate not from a trusted CA")
        << service() << Connection { Connection::Directory, huxLdap::StartTls, false, false }
        << "jdoe" << pw << "the directory's certificate is not trusted: ...";
    QTest::newRow("server down") << service()
                                 << Connection { Connection::Closed, huxLdap::StartTls, false,
                                                 true }
                                 << "jdoe" << pw
                                 << "the directory cannot be reached: LDAP_SERVER_DOWN";
    QTest::newRow("StartTLS refused")
        << service() << Connection { Connection::RefusingStartTls, huxLdap::StartTls, false, true }
        << "jdoe" << pw << "the directory refused StartTLS: ...";
    QTest::newRow("StartTLS refused, plain allowed")
        << service() << Connection { Connection::RefusingStartTls, huxLdap::StartTls, true, true }
        << "jdoe" << pw << QString();
    QTest::newRow("plain, not allowed")
        << service() << Connection { Connection::Directory, huxLdap::Plain, false, true } << "jdoe"
        << pw << "LDAP without TLS is not allowed: 127.0.0.1";
}

void tst_huxLdapUserVerifier::failureText()
{
    QFETCH(Setup, setup);
    QFETCH(Connection, connection);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, failure);

    huxStallingLdapProxy refusingStartTls(quint16(m_slapd.port()));
    refusingStartTls.setRefuseStartTls(true);
    QVERIFY(refusingStartTls.listen());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    huxLdapUserVerifier verifier;
    configure(&verifier, setup);
    const messageRecorder log;
    // a failure of its own, which the row's verify replaces
    QVERIFY(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("wrong-pw"))
            != huxLdapUserVerifier::VerifyOk);
    QVERIFY(!verifier.failureText().isEmpty());

    verifier.setServerPort(connection.server == Connection::Closed ? closedPort
                               : connection.server == Connection::RefusingStartTls
                               ? refusingStartTls.port()
                               : m_slapd.port());
    verifier.setTransport(connection.transport);
    verifier.setAllowPlainConnection(connection.allowPlain);
    if (!connection.trustTestCa)
        verifier.setCaCertificateFile(QString());
    verifier.verify(login, password);
    const QString text = verifier.failureText();
    if (failure.endsWith(QLatin1String("...")))
        QVERIFY2(text.startsWith(failure.chopped(3)), qPrintable(text));
    else
        QCOMPARE(text, failure);
    for (const QString &secret : { password, setup.bindUserPassword, QStringLiteral("wrong-pw") }) {
        if (!secret.isEmpty())
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }
}

void tst_huxLdapUserVerifier::emptyLoginKeepsMatchingGroup()
{
    huxLdapUserVerifier verifier;
    configure(&verifier, direct({ "Staff" }));
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
             int(huxLdapUserVerifier::VerifyOk));
    QCOMPARE(verifier.verify(QString(), QStringLiteral("jdoe-pw")),
             int(huxLdapUserVerifier::VerifyEmptyLogin));
    QCOMPARE(verifier.matchingGroup(), QStringLiteral("Staff"));
}

void tst_huxLdapUserVerifier::secretsNeverReachTheLog()
{
    // bound as the user, who may read the own password hash
    QLoggingCategory::setFilterRules(QStringLiteral("hux.ldap.debug=true"));
    huxLdapUserVerifier verifier;
    configure(&verifier, direct());
    const messageRecorder log;
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
             int(huxLdapUserVerifier::VerifyOk));
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("typo-pw")),
             int(huxLdapUserVerifier::VerifyFailed));
    QLoggingCategory::setFilterRules(QString());
    const QString text = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QLatin1String("Found user")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("userPassword"), Qt::CaseInsensitive)
                 && !text.contains(QLatin1String("jdoe-pw"))
                 && !text.contains(QLatin1String("typo-pw")),
             qPrintable(text));
}

void tst_huxLdapUserVerifier::silentServerFailsInTime_data()
{
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::newRow("StartTLS") << huxLdap::StartTls;
    QTest::newRow("ldaps") << huxLdap::Ldaps;
    QTest::newRow("plain, allowed") << huxLdap::Plain;
}

void tst_huxLdapUserVerifier::silentServerFailsInTime()
{
    QFETCH(huxLdap::Transport, transport);
    constexpr qint64 BoundMs = OneBoundWithGraceMs;

    silentTcpServer silent;
    QVERIFY(silent.listen());
    huxLdapUserVerifier verifier;
    configure(&verifier, service());
    verifier.setServerPort(silent.port());
    verifier.setTransport(transport);
    verifier.setAllowPlainConnection(transport == huxLdap::Plain);
    const messageRecorder log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
             int(huxLdapUserVerifier::VerifyFailed));
    QVERIFY2(clock.elapsed() < BoundMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!log.matching(QtWarningMsg, QStringLiteral("ldap_")).isEmpty());
    QVERIFY2(verifier.failureText().startsWith(QLatin1String("the directory cannot be reached: ")),
             qPrintable(verifier.failureText()));
}

void tst_huxLdapUserVerifier::slowDirectoryWithinOneBound_data()
{
    QTest::addColumn<int>("bindAnswerMs");
    QTest::addColumn<int>("searchAnswerMs");
    QTest::addColumn<int>("result");

    constexpr int Bound = huxLdapUserVerifier::VerifyTimeoutMs;
    // the bind, the search and the bind as the user fit the bound each, not together
    QTest::newRow("every answer slow")
        << Bound * 2 / 5 << Bound * 2 / 5 << int(huxLdapUserVerifier::VerifyFailed);
    // binds answered at once leave nearly all of the bound to the search
    QTest::newRow("slow search") << 0 << Bound * 3 / 4 << int(huxLdapUserVerifier::VerifyOk);
}

void tst_huxLdapUserVerifier::slowDirectoryWithinOneBound()
{
    QFETCH(int, bindAnswerMs);
    QFETCH(int, searchAnswerMs);
    QFETCH(int, result);

    huxStallingLdapProxy proxy(quint16(m_slapd.port()));
    proxy.setBindAnswerDelay(bindAnswerMs);
    proxy.setSearchAnswerDelay(searchAnswerMs);
    QVERIFY(proxy.listen());
    huxLdapUserVerifier verifier;
    configure(&verifier, service({ "Research" }));
    verifier.setServerPort(proxy.port());
    // the relay reads the answers it holds back: no TLS
    verifier.setTransport(huxLdap::Plain);
    verifier.setAllowPlainConnection(true);
    const messageRecorder log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")), result);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < OneBoundWithGraceMs, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(tst_huxLdapUserVerifier)
#include "tst_huxLdapUserVerifier.moc"
