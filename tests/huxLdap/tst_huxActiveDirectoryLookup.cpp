// Domain look-ups through network management, on a scripted back-end, with
// a private slapd as the domain's directory.
#include "huxActiveDirectoryLookup.h"
#include "huxFakeNetApiBackend.h"
#include "huxNetApiStatusNames.h"
#include "huxTestSlapd.h"
#include "messageRecorder.h"

#include <QRegularExpression>
#include <QtTest>

using namespace testSupport;
using namespace huxNetApi;

class tst_huxActiveDirectoryLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void domainControllerIsKeptAsServer();
    void failedControllerLookUpLeavesServerEmpty();
    void currentUserName();
    void currentUserDistinguishedName_data();
    void currentUserDistinguishedName();
    void allGroups();
    void groupsForUser_data();
    void groupsForUser();
    void isMemberOfGroupIsCaseSensitive();
    void usersInGroup();
    void userInfo();
    void statusNames();
    void unavailableBackendFailsEveryCall();
    void sambaBackendNeverFakesADomain();

private:
    huxFakeNetApiBackend *m_fake = nullptr;
    huxTestSlapd m_slapd; // the domain's directory
};

void tst_huxActiveDirectoryLookup::initTestCase()
{
    QVERIFY2(m_slapd.start(), qPrintable(m_slapd.errorString()));
}

void tst_huxActiveDirectoryLookup::init()
{
    auto fake = std::make_unique<huxFakeNetApiBackend>();
    m_fake = fake.get();
    setBackend(std::move(fake));
}

void tst_huxActiveDirectoryLookup::cleanupTestCase()
{
    setBackend(nullptr);
}

void tst_huxActiveDirectoryLookup::domainControllerIsKeptAsServer()
{
    huxActiveDirectoryLookup lookup;
    m_fake->controllerName = QStringLiteral("\\\\dc2.example.com");
    QCOMPARE(lookup.domainControllerName(), QStringLiteral("\\\\dc2.example.com"));
    lookup.allGroups();
    // the name found at construction stays the server of every query
    QCOMPARE(m_fake->servers.first(), QStringLiteral("\\\\dc1.example.com"));
}

void tst_huxActiveDirectoryLookup::failedControllerLookUpLeavesServerEmpty()
{
    m_fake->controllerStatus = NERR_DCNotFound;
    QTest::ignoreMessage(QtWarningMsg,
                         "DsGetDcNameW failed for \"example.com\" \"NERR_DCNotFound\"");
    huxActiveDirectoryLookup lookup;
    lookup.allGroups();
    QCOMPARE(m_fake->servers.size(), 2);
    QVERIFY(m_fake->servers.first().isEmpty());

    m_fake->dnsDomain = QString();
    QTest::ignoreMessage(QtWarningMsg, "GetComputerNameEx failed");
    QVERIFY(lookup.domainName().isNull());
}

void tst_huxActiveDirectoryLookup::currentUserName()
{
    m_fake->currentUser = QStringLiteral("example.com\\") + QString(70, QLatin1Char('u'));
    QCOMPARE(huxActiveDirectoryLookup::currentUserName(false), m_fake->currentUser);
    m_fake->currentUser = QString();
    QTest::ignoreMessage(QtWarningMsg, "GetUserNameExW failed");
    QVERIFY(huxActiveDirectoryLookup::currentUserName(true).isNull());
}

void tst_huxActiveDirectoryLookup::currentUserDistinguishedName_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("backendDn");
    QTest::addColumn<QString>("dn");
    const QString jdoe = QStringLiteral("uid=jdoe,ou=people,dc=example,dc=com");
    QTest::newRow("from the back-end") << "example.com\\jdoe"
                                       << "CN=jdoe,DC=example,DC=com"
                                       << "CN=jdoe,DC=example,DC=com";
    QTest::newRow("looked up in the directory") << "example.com\\jdoe" << QString() << jdoe;
    QTest::newRow("account name without domain") << "jdoe" << QString() << jdoe;
    QTest::newRow("account not in the directory")
        << "example.com\\nobody" << QString() << QString();
    // a filter in the account name matches nothing but itself
    QTest::newRow("account name with a wildcard") << "example.com\\j*" << QString() << QString();
}

void tst_huxActiveDirectoryLookup::currentUserDistinguishedName()
{
    QFETCH(QString, account);
    QFETCH(QString, backendDn);
    QFETCH(QString, dn);
    // the domain controller answers LDAP on the socket, where the process's
    // own credentials bind as they would with a Kerberos ticket
    m_fake->controllerName = QStringLiteral("\\\\") + m_slapd.ldapiUrl();
    m_fake->currentUser = account;
    m_fake->currentUserDn = backendDn;
    const messageRecorder log;
    QCOMPARE(huxActiveDirectoryLookup::currentUserName(true), dn);
    QCOMPARE(log.matching(QtWarningMsg, QStringLiteral("GetUserNameExW failed")).size(),
             dn.isNull() ? 1 : 0);
}

void tst_huxActiveDirectoryLookup::allGroups()
{
    huxActiveDirectoryLookup lookup;
    m_fake->localGroups = { NERR_Success, { "Administrators", "Users" } };
    m_fake->globalGroups = { NERR_Success, { "Domain Users" } };
    QCOMPARE(lookup.allGroups(), (QStringList { "Administrators", "Users", "Domain Users" }));
    m_fake->localGroups.status = ERROR_ACCESS_DENIED;
    const messageRecorder log;
    QCOMPARE(lookup.allGroups(), QStringList { "Domain Users" });
    QCOMPARE(log.lines(), QStringList());
}

void tst_huxActiveDirectoryLookup::groupsForUser_data()
{
    QTest::addColumn<Status>("localStatus");
    QTest::addColumn<Status>("globalStatus");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("both") << NERR_Success << NERR_Success << QStringList { "Users", "Domain Users" }
                          << QStringList();
    QTest::newRow("unknown user: one summary")
        << NERR_UserNotFound << NERR_UserNotFound << QStringList()
        << QStringList { "hux.ldap: User was not found in Windows server \"jdoe\"" };
    QTest::newRow("one call refused")
        << NERR_Success << ERROR_ACCESS_DENIED << QStringList { "Users" }
        << QStringList { "hux.ldap: NetUserGetGroups failed for \"jdoe\" \"ERROR_ACCESS_DENIED\"" };
}

void tst_huxActiveDirectoryLookup::groupsForUser()
{
    QFETCH(Status, localStatus);
    QFETCH(Status, globalStatus);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, warnings);
    huxActiveDirectoryLookup lookup;
    m_fake->localGroupsOfUser.insert(QStringLiteral("jdoe"), { localStatus, { "Users" } });
    m_fake->globalGroupsOfUser.insert(QStringLiteral("jdoe"), { globalStatus, { "Domain Users" } });
    const messageRecorder log;
    QCOMPARE(lookup.groupsForUser(QStringLiteral("jdoe")), groups);
    QCOMPARE(log.lines(), warnings);
}

void tst_huxActiveDirectoryLookup::isMemberOfGroupIsCaseSensitive()
{
    huxActiveDirectoryLookup lookup;
    m_fake->globalGroupsOfUser.insert(QStringLiteral("jdoe"), { NERR_Success, { "Staff" } });
    const messageRecorder log; // the local groups call reports the user missing
    QVERIFY(lookup.isMemberOfGroup(QStringLiteral("jdoe"), QStringLiteral("Staff")));
    QVERIFY(!lookup.isMemberOfGroup(QStringLiteral("jdoe"), QStringLiteral("staff")));
}

void tst_huxActiveDirectoryLookup::usersInGroup()
{
    huxActiveDirectoryLookup lookup;
    m_fake->localGroupMembers.insert(QStringLiteral("Staff"),
                                     { NERR_Success, { "jdoe", "Domain Admins" } });
    m_fake->globalGroupUsers.insert(QStringLiteral("Staff"), { NERR_Success, { "mroe" } });
    QCOMPARE(lookup.usersInGroup(QStringLiteral("Staff")),
             (QStringList { "jdoe", "Domain Admins", "mroe" }));

    const messageRecorder log;
    QVERIFY(lookup.usersInGroup(QStringLiteral("Nobody")).isEmpty());
    QCOMPARE(log.lines(),
             QStringList { "hux.ldap: Group was not found in Windows server \"Nobody\"" });
}

void tst_huxActiveDirectoryLookup::userInfo()
{
    huxActiveDirectoryLookup lookup;
    m_fake->userInfos.insert(QStringLiteral("gone"),
                             { QStringLiteral("gone"), QStringLiteral("Gone User"),
                               UF_ACCOUNTDISABLE | 0x200, QStringLiteral("S-1-5-21-1-2-3-1002") });
    const auto info = lookup.userInfoFromUserId(QStringLiteral("gone"));
    QCOMPARE(info.fullName, QStringLiteral("Gone User"));
    QCOMPARE(info.sid, QStringLiteral("S-1-5-21-1-2-3-1002"));
    QVERIFY(info.disabled);

    QTest::ignoreMessage(QtWarningMsg,
                         "NetUserGetInfo failed for \"nobody\" \"NERR_UserNotFound\"");
    const auto missing = lookup.userInfoFromUserId(QStringLiteral("nobody"));
    QVERIFY(missing.name.isNull() && missing.fullName.isNull() && missing.sid.isNull());
    QVERIFY(!missing.disabled);
}

void tst_huxActiveDirectoryLookup::statusNames()
{
    QCOMPARE(netApiStatusName(NERR_GroupNotFound), QStringLiteral("NERR_GroupNotFound"));
    QCOMPARE(netApiStatusName(87), QStringLiteral("[87]"));
}

void tst_huxActiveDirectoryLookup::unavailableBackendFailsEveryCall()
{
    setBackend(createUnavailableBackend());
    const messageRecorder log;
    huxActiveDirectoryLookup lookup;
    QVERIFY(lookup.domainControllerName().isNull());
    QVERIFY(lookup.allGroups().isEmpty());
    QVERIFY(lookup.groupsForUser(QStringLiteral("jdoe")).isEmpty());
    QVERIFY(lookup.userInfoFromUserId(QStringLiteral("jdoe")).name.isNull());
    QVERIFY(log.lines().contains(
        QStringLiteral("hux.ldap: NetUserGetInfo failed for \"jdoe\" \"ERROR_NOT_SUPPORTED\"")));
}

void tst_huxActiveDirectoryLookup::sambaBackendNeverFakesADomain()
{
    // this machine has joined no domain: Samba may set up, but finds no controller
    auto samba = createSambaBackend();
    if (!samba)
        QSKIP("libnetapi could not be set up here");
    QString controller;
    QVERIFY(samba->dsGetDcName(QStringLiteral("nowhere.invalid"), &controller) != NERR_Success);
    QVERIFY(controller.isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxActiveDirectoryLookup)
#include "tst_huxActiveDirectoryLookup.moc"
