// Active Directory membership questions over LDAP, against a private slapd
// with the memberof overlay and the Active Directory attributes.
#include "huxActiveDirectoryLdap.h"
#include "huxTestSlapd.h"
#include "messageRecorder.h"

#include <QRegularExpression>
#include <QtTest>

using namespace testSupport;

Q_DECLARE_METATYPE(huxLdap::Transport)

namespace {

QString user(const char *uid)
{
    return QStringLiteral("uid=%1,ou=people,dc=example,dc=com").arg(QLatin1String(uid));
}

QString group(const char *cn)
{
    return QStringLiteral("cn=%1,ou=groups,dc=example,dc=com").arg(QLatin1String(cn));
}

} // namespace

class tst_huxActiveDirectoryLdap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void queriesWithoutConnection();
    void connectsOverTls_data();
    void connectsOverTls();
    void groupsForUser();
    void isMemberOfGroup_data();
    void isMemberOfGroup();
    void usersInGroup_data();
    void usersInGroup();
    void usersInGroupLargerThanTheSizeLimit_data();
    void usersInGroupLargerThanTheSizeLimit();
    void failedConnectionStaysInPlace();

private:
    huxTestSlapd m_slapd;
    QScopedPointer<huxActiveDirectoryLdap> m_directory;
};

namespace {

constexpr int WardSize = 12;

// A group of WardSize users: more than a bound user may read unpaged, more
// than the clerk may read at all.
QByteArray wardLdif()
{
    QByteArray ldif = "dn: ou=ward,dc=example,dc=com\n"
                      "objectClass: organizationalUnit\n"
                      "ou: ward\n\n";
    QByteArray members;
    for (int i = 1; i <= WardSize; ++i) {
        const QByteArray uid = "nurse" + QByteArray::number(i);
        ldif += "dn: uid=" + uid
            + ",ou=ward,dc=example,dc=com\n"
              "objectClass: inetOrgPerson\nobjectClass: adAccount\n"
              "uid: "
            + uid + "\ncn: " + uid
            + "\nsn: Nurse\n"
              "objectCategory: user\nuserAccountControl: 512\n\n";
        members += "member: uid=" + uid + ",ou=ward,dc=example,dc=com\n";
    }
    return ldif
        + "dn: cn=Ward,ou=groups,dc=example,dc=com\n"
          "objectClass: groupOfNames\nobjectClass: adAccount\n"
          "cn: Ward\nobjectCategory: group\n"
        + members;
}

} // namespace

void tst_huxActiveDirectoryLdap::initTestCase()
{
    QVERIFY2(m_slapd.start(), qPrintable(m_slapd.errorString()));
    // read by libldap on its first use; the certificate is checked all the same
    qputenv("LDAPTLS_REQCERT", "never");
    QVERIFY(WardSize > huxTestSlapd::sizeLimit() && WardSize > huxTestSlapd::clerkPagedLimit());
    QVERIFY2(m_slapd.load(wardLdif()), qPrintable(m_slapd.errorString()));
}

void tst_huxActiveDirectoryLdap::init()
{
    m_directory.reset(new huxActiveDirectoryLdap);
    m_directory->setBaseDn(huxTestSlapd::suffix());
    // bound with the current credentials: the peer credentials on the socket
    QVERIFY(m_directory->connectToServer(m_slapd.ldapiUrl(), QString(), QString()));
}

void tst_huxActiveDirectoryLdap::queriesWithoutConnection()
{
    huxActiveDirectoryLdap directory;
    QTest::ignoreMessage(QtWarningMsg, "Cannot search; invalid connection");
    QVERIFY(directory.groupsForUser(user("jdoe")).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "Cannot search; invalid connection");
    QVERIFY(!directory.isMemberOfGroup(user("jdoe"), QStringLiteral("Staff")));
    QTest::ignoreMessage(QtWarningMsg, "Cannot search; invalid connection");
    QVERIFY(directory.usersInGroup(QStringLiteral("Staff"), true).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "Not implemented");
    QVERIFY(directory.domainName().isNull());
}

// Each row connects as the clerk in one way and asks for jdoe's groups.
void tst_huxActiveDirectoryLdap::connectsOverTls_data()
{
    QTest::addColumn<QString>("server"); // %1: the plain port, %2: the ldaps port
    QTest::addColumn<huxLdap::Transport>("transport");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QString>(
        "warning"); // the start of the one warning beneath "Failed to connect"

    const QString host = huxTestSlapd::host();
    QTest::newRow("StartTLS, the default")
        << host + ":%1" << huxLdap::StartTls << false << true << QString();
    QTest::newRow("ldaps") << host + ":%2" << huxLdap::Ldaps << false << true << QString();
    QTest::newRow("ldaps URL") << "ldaps://" + host + ":%2" << huxLdap::StartTls << false << true
                               << QString();
    QTest::newRow("ldap URL: StartTLS")
        << "ldap://" + host + ":%1" << huxLdap::Ldaps << false << true << QString();
    QTest::newRow("plain, allowed") << host + ":%1" << huxLdap::Plain << true << true << QString();
    QTest::newRow("plain, not allowed") << host + ":%1" << huxLdap::Plain << false << true
                                        << QStringLiteral("LDAP without TLS is not allowed");
    QTest::newRow("certificate not from a trusted CA")
        << host + ":%1" << huxLdap::StartTls << false << false
        << QStringLiteral("the directory's certificate is not trusted: ");
}

void tst_huxActiveDirectoryLdap::connectsOverTls()
{
    QFETCH(QString, server);
    QFETCH(huxLdap::Transport, transport);
    QFETCH(bool, allowPlain);
    QFETCH(bool, trustTestCa);
    QFETCH(QString, warning);

    huxActiveDirectoryLdap directory;
    directory.setBaseDn(huxTestSlapd::suffix());
    directory.setTransport(transport);
    directory.setAllowPlainConnection(allowPlain);
    if (trustTestCa)
        directory.setCaCertificateFile(m_slapd.caCertificateFile());
    const messageRecorder log;
    server.replace(QLatin1String("%1"), QString::number(m_slapd.port()))
        .replace(QLatin1String("%2"), QString::number(m_slapd.tlsPort()));
    const bool connected =
        directory.connectToServer(server, huxTestSlapd::clerkDn(), huxTestSlapd::clerkPassword());
    QCOMPARE(connected, warning.isEmpty());
    if (connected) {
        QCOMPARE(directory.groupsForUser(user("jdoe")).size(), 3);
        QCOMPARE(log.lines(), QStringList());
        return;
    }
    QCOMPARE(log.matching(QtWarningMsg, warning).size(), 1);
    QCOMPARE(log.matching(QtWarningMsg, QStringLiteral("Failed to connect to server")).size(), 1);
    QCOMPARE(log.messages().size(), 2);
}

void tst_huxActiveDirectoryLdap::groupsForUser()
{
    const QStringList groups = m_directory->groupsForUser(user("jdoe"));
    QCOMPARE(groups.size(), 3);
    QVERIFY(groups.contains(group("Staff"), Qt::CaseInsensitive));
    QVERIFY(groups.contains(group("Research"), Qt::CaseInsensitive));

    // a user without memberships: quietly empty
    QVERIFY(m_directory->groupsForUser(user("jd*")).isEmpty());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ldap_search_s failed")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^User .* not found$")));
    QVERIFY(m_directory->groupsForUser(user("nobody")).isEmpty());
}

void tst_huxActiveDirectoryLdap::isMemberOfGroup_data()
{
    QTest::addColumn<QString>("userDn");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<bool>("member");
    QTest::addColumn<bool>("groupFound");
    QTest::newRow("direct member") << user("jdoe") << "Staff" << true << true;
    QTest::newRow("not a member") << user("jdoe") << "Administrators" << false << true;
    QTest::newRow("member through a nested group only")
        << user("jdoe") << "Everyone" << false << true;
    QTest::newRow("group name with comma") << user("jdoe") << "Sales, East" << true << true;
    QTest::newRow("group name with parentheses") << user("jane") << "Paren(s)" << true << true;
    QTest::newRow("wildcard is no group") << user("jdoe") << "*" << false << false;
    QTest::newRow("injected filter is no group") << user("jdoe") << "*)(cn=*" << false << false;
}

void tst_huxActiveDirectoryLdap::isMemberOfGroup()
{
    QFETCH(QString, userDn);
    QFETCH(QString, groupName);
    QFETCH(bool, member);
    QFETCH(bool, groupFound);
    if (!groupFound)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Group \"%1\" not found").arg(groupName)));
    QCOMPARE(m_directory->isMemberOfGroup(userDn, groupName), member);
}

void tst_huxActiveDirectoryLdap::usersInGroup_data()
{
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<bool>("includeDisabled");
    QTest::addColumn<QStringList>("users");
    QTest::newRow("disabled accounts left out")
        << "Research" << false << QStringList { user("jdoe"), user("jane") };
    QTest::newRow("disabled accounts included")
        << "Research" << true << QStringList { user("jdoe"), user("gone"), user("jane") };
    QTest::newRow("group name with parentheses")
        << "Paren(s)" << true << QStringList { user("jane") };
}

void tst_huxActiveDirectoryLdap::usersInGroup()
{
    QFETCH(QString, groupName);
    QFETCH(bool, includeDisabled);
    QFETCH(QStringList, users);
    QStringList found = m_directory->usersInGroup(groupName, includeDisabled);
    found.sort();
    users.sort();
    QCOMPARE(found, users);
}

void tst_huxActiveDirectoryLdap::usersInGroupLargerThanTheSizeLimit_data()
{
    QTest::addColumn<QString>("bindDn");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("complete");
    // null: the current credentials, limited to sizeLimit() entries unless paged
    QTest::newRow("read page by page") << QString() << QString() << true;
    QTest::newRow("server ends the paged search early: a failure, not a short list")
        << huxTestSlapd::clerkDn() << huxTestSlapd::clerkPassword() << false;
}

void tst_huxActiveDirectoryLdap::usersInGroupLargerThanTheSizeLimit()
{
    QFETCH(QString, bindDn);
    QFETCH(QString, password);
    QFETCH(bool, complete);
    QVERIFY(m_directory->connectToServer(m_slapd.ldapiUrl(), bindDn, password));
    const messageRecorder log;
    bool ok = !complete;
    const QStringList users = m_directory->usersInGroup(QStringLiteral("Ward"), true, &ok);
    QCOMPARE(ok, complete);
    if (complete) {
        QCOMPARE(users.size(), WardSize);
        QCOMPARE(log.lines(), QStringList());
    } else {
        QVERIFY(users.isEmpty());
        QVERIFY(!log.matching(QtWarningMsg, QStringLiteral("ldap_search_s failed")).isEmpty());
        QVERIFY(!log.matching(QtWarningMsg, QStringLiteral("Members of group")).isEmpty());
    }
}

void tst_huxActiveDirectoryLdap::failedConnectionStaysInPlace()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ldap_bind_s failed")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to connect")));
    m_directory->setCaCertificateFile(m_slapd.caCertificateFile());
    // the default port is not the test server's: the host names its port
    const QString server =
        huxTestSlapd::host() + QLatin1Char(':') + QString::number(m_slapd.port());
    QVERIFY(!m_directory->connectToServer(server, user("jdoe"), QStringLiteral("wrong")));
    // the queries now run on the unbound session the failed call left behind;
    // an unbound session reads nothing here
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ldap_search_s failed")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^User .* not found$")));
    QVERIFY(m_directory->groupsForUser(user("jdoe")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxActiveDirectoryLdap)
#include "tst_huxActiveDirectoryLdap.moc"
