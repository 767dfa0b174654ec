// The login verifier against a private slapd: every result code, logins that
// try to change the search, exact group matches and passwords as typed.
#include "huxLdapUserVerifier.h"
#include "huxStallingLdapProxy.h"
#include "huxTestSlapd.h"
#include "messageRecorder.h"
#include "silentTcpServer.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QtTest>

using namespace testSupport;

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

class tst_huxLdapUserVerifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void verify_data();
    void verify();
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
}

void tst_huxLdapUserVerifier::configure(huxLdapUserVerifier *verifier, const Setup &setup) const
{
    verifier->setServerAddress(setup.noServer ? QString() : huxTestSlapd::host());
    verifier->setServerPort(m_slapd.port());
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
    QTest::addColumn<bool>("useSsl");
    QTest::newRow("plain") << false;
    QTest::newRow("LDAP over TLS") << true;
}

void tst_huxLdapUserVerifier::silentServerFailsInTime()
{
    QFETCH(bool, useSsl);
    constexpr qint64 BoundMs = OneBoundWithGraceMs;

    silentTcpServer silent;
    QVERIFY(silent.listen());
    huxLdapUserVerifier verifier;
    configure(&verifier, service());
    verifier.setServerPort(silent.port());
    verifier.setUseLdapSSL(useSsl);
    const messageRecorder log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")),
             int(huxLdapUserVerifier::VerifyFailed));
    QVERIFY2(clock.elapsed() < BoundMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!log.matching(QtWarningMsg, QStringLiteral("ldap_")).isEmpty());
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
    const messageRecorder log;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(verifier.verify(QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")), result);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < OneBoundWithGraceMs,
             qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(tst_huxLdapUserVerifier)
#include "tst_huxLdapUserVerifier.moc"
