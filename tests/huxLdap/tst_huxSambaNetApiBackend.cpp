// Domain look-ups through Samba's libnetapi against a private Samba server
// (its own smb.conf in a temporary folder): the real calls, levels, records
// and buffer releases, with no domain to join.
#include "huxActiveDirectoryLookup.h"
#include "huxNetApiBackend.h"
#include "huxTestSmbd.h"
#include "messageRecorder.h"

#include <QtTest>

#include <unistd.h>

using namespace testSupport;
using namespace huxNetApi;

class tst_huxSambaNetApiBackend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void localGroupsAndTheirMembers();
    void userInfo_data();
    void userInfo();
    void unknownNamesAreReportedOnce();

private:
    huxTestSmbd m_smbd;
};

void tst_huxSambaNetApiBackend::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("a private Samba server needs root (a network namespace, port 445)");
    QVERIFY2(m_smbd.start(), qPrintable(m_smbd.errorString()));
    SambaSettings settings;
    settings.configFile = m_smbd.configFile();
    settings.account = QStringLiteral("daemon");
    settings.password = huxTestSmbd::accountPassword();
    auto samba = createSambaBackend(settings);
    QVERIFY(samba);
    setBackend(std::move(samba));
}

void tst_huxSambaNetApiBackend::cleanupTestCase()
{
    setBackend(nullptr);
}

// A standalone server belongs to no domain: the look-up finds no domain
// controller and asks the server it runs on, the private one.
void tst_huxSambaNetApiBackend::localGroupsAndTheirMembers()
{
    const messageRecorder log; // no domain controller
    huxActiveDirectoryLookup lookup;
    QVERIFY(lookup.domainControllerName().isNull());
    QVERIFY2(lookup.allGroups().contains(QStringLiteral("Radiologists")),
             qPrintable(lookup.allGroups().join(QLatin1Char(','))));
    // Samba's libnetapi does not list the members of a local group: said, not hidden
    QVERIFY(lookup.usersInGroup(QStringLiteral("Radiologists")).isEmpty());
    QCOMPARE(log.matching(QtWarningMsg, QStringLiteral("NetLocalGroupGetMembers failed")).size(),
             1);
    QVERIFY(log.matching(QtWarningMsg, QStringLiteral("NetLocalGroupGetMembers failed"))
                .first()
                .text.contains(QLatin1String("ERROR_NOT_SUPPORTED")));
    // every account of a standalone server is in its global group "None"
    QCOMPARE(lookup.groupsForUser(QStringLiteral("daemon")), QStringList { "None" });
    QVERIFY(lookup.isMemberOfGroup(QStringLiteral("daemon"), QStringLiteral("None")));
    QVERIFY(!lookup.isMemberOfGroup(QStringLiteral("daemon"), QStringLiteral("none")));
}

void tst_huxSambaNetApiBackend::userInfo_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("enabled, with full name") << "daemon"
                                             << "Daemon Account" << false;
    QTest::newRow("disabled") << "games"
                              << "Games Account" << true;
}

void tst_huxSambaNetApiBackend::userInfo()
{
    QFETCH(QString, account);
    QFETCH(QString, fullName);
    QFETCH(bool, disabled);
    const messageRecorder log;
    huxActiveDirectoryLookup lookup;
    const auto info = lookup.userInfoFromUserId(account);
    QCOMPARE(info.name, account);
    QCOMPARE(info.fullName, fullName);
    QCOMPARE(info.disabled, disabled);
    QVERIFY2(info.sid.startsWith(QLatin1String("S-1-5-21-")), qPrintable(info.sid));
    if (account == QLatin1String("daemon"))
        QCOMPARE(info.sid, m_smbd.accountSid());
}

void tst_huxSambaNetApiBackend::unknownNamesAreReportedOnce()
{
    const messageRecorder log;
    huxActiveDirectoryLookup lookup;
    QVERIFY(lookup.userInfoFromUserId(QStringLiteral("nosuchuser")).name.isNull());
    QVERIFY(lookup.groupsForUser(QStringLiteral("nosuchuser")).isEmpty());
    QVERIFY(lookup.usersInGroup(QStringLiteral("NoSuchGroup")).isEmpty());
    // Samba's "name not mapped" is the callers' "not found": one summary each
    QCOMPARE(log.matching(QtWarningMsg,
                          QStringLiteral("NetUserGetInfo failed for \"nosuchuser\" "
                                         "\"NERR_UserNotFound\""))
                 .size(),
             1);
    QVERIFY(log.matching(QtWarningMsg, QStringLiteral("NetUserGetLocalGroups")).isEmpty());
    QVERIFY(log.matching(QtWarningMsg, QStringLiteral("NetUserGetGroups")).isEmpty());
    QVERIFY(log.matching(QtWarningMsg, QStringLiteral("NetGroupGetUsers")).isEmpty());
    QCOMPARE(log.matching(QtWarningMsg, QStringLiteral("User was not found")).size(), 1);
    QCOMPARE(log.matching(QtWarningMsg, QStringLiteral("Group was not found")).size(), 1);
}

QTEST_GUILESS_MAIN(tst_huxSambaNetApiBackend)
#include "tst_huxSambaNetApiBackend.moc"
