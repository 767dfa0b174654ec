// The broker's login rules: which setting lets a broker start where, and what
// a client's login gets before any directory is asked.

#include "huxBrokerLogin.h"

#include <QtTest>

using Mode = huxBrokerLogin::Mode;
using Response = huxBrokerClientConnection::eClientResponse;

Q_DECLARE_METATYPE(huxBrokerLogin::Mode)

class tst_huxBrokerLogin : public QObject
{
    Q_OBJECT

private slots:
    void startRefusal_data();
    void startRefusal();
    void preCheck_data();
    void preCheck();
};

void tst_huxBrokerLogin::startRefusal_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("listenAddress");
    QTest::addColumn<bool>("hasLoginCheck");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("refusal"); // a regular expression; empty: the broker starts

    const QString noLogin = QStringLiteral(
        "^Setting telvora/login is \"none\" while the broker listens on %1, not on loopback: "
        "anyone who reaches it could start and join sessions");
    QTest::newRow("default on loopback") << ""
                                         << "127.0.0.1" << false << Mode::None << "";
    QTest::newRow("none on loopback") << "none"
                                      << "127.0.0.1" << false << Mode::None << "";
    QTest::newRow("none on IPv6 loopback") << " None "
                                           << "::1" << false << Mode::None << "";
    QTest::newRow("none on 127.0.0.2") << "none"
                                       << "127.0.0.2" << false << Mode::None << "";
    QTest::newRow("none on every IPv4 address")
        << "none"
        << "0.0.0.0" << true << Mode::None << noLogin.arg("0\\.0\\.0\\.0");
    QTest::newRow("default on every address") << ""
                                              << "::" << false << Mode::None << noLogin.arg("::");
    QTest::newRow("none on a LAN address")
        << "none"
        << "192.0.2.7" << false << Mode::None << noLogin.arg("192\\.0\\.2\\.7");
    QTest::newRow("directory on a LAN address") << "directory"
                                                << "192.0.2.7" << true << Mode::Directory << "";
    QTest::newRow("directory on loopback") << "DIRECTORY"
                                           << "127.0.0.1" << true << Mode::Directory << "";
    QTest::newRow("directory without a check")
        << "directory"
        << "127.0.0.1" << false << Mode::Directory
        << "^Setting telvora/login is \"directory\", but this broker program has no directory";
    QTest::newRow("a value of neither")
        << "ldap"
        << "127.0.0.1" << true << Mode::None
        << "^Setting telvora/login is \"ldap\": it takes \"none\" or \"directory\"$";
}

void tst_huxBrokerLogin::startRefusal()
{
    QFETCH(QString, setting);
    QFETCH(QString, listenAddress);
    QFETCH(bool, hasLoginCheck);
    QFETCH(QString, refusal);

    Mode mode = Mode::None;
    const QString text =
        huxBrokerLogin::startRefusal(setting, QHostAddress(listenAddress), hasLoginCheck, &mode);
    if (refusal.isEmpty()) {
        QCOMPARE(text, QString());
        QTEST(mode, "mode");
        return;
    }
    QVERIFY2(QRegularExpression(refusal).match(text).hasMatch(), qPrintable(text));
    // one line, for the log and the terminal
    QVERIFY(!text.contains(QLatin1Char('\n')));
    if (text.contains(QLatin1String("\"none\"")))
        QCOMPARE(mode, Mode::None);
}

void tst_huxBrokerLogin::preCheck_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("response");
    QTest::addColumn<QString>("text");

    const QString required = QStringLiteral(
        "Login required: this broker takes only clients that give a user name and password");
    const QString wrong = QStringLiteral("Wrong user name or password");
    QTest::newRow("a login") << "jdoe"
                             << "jdoe-pw" << int(Response::Success) << "";
    QTest::newRow("no user name") << ""
                                  << "" << int(Response::LoginRequired) << required;
    QTest::newRow("a blank user name") << "  "
                                       << "pw" << int(Response::LoginRequired) << required;
    QTest::newRow("an empty password") << "jdoe"
                                       << "" << int(Response::LoginFailed) << wrong;
    QTest::newRow("a password of blanks is a password") << "jdoe"
                                                        << "  " << int(Response::Success) << "";
    QTest::newRow("the longest user name")
        << QString(huxBrokerLogin::MaxUserNameLength, QLatin1Char('u')) << "pw"
        << int(Response::Success) << "";
    QTest::newRow("a longer user name")
        << QString(huxBrokerLogin::MaxUserNameLength + 1, QLatin1Char('u')) << "pw"
        << int(Response::LoginFailed) << wrong;
    QTest::newRow("a longer password")
        << "jdoe" << QString(huxBrokerLogin::MaxPasswordLength + 1, QLatin1Char('p'))
        << int(Response::LoginFailed) << wrong;
    QTest::newRow("a line break in the name") << "jdoe\nroot"
                                              << "pw" << int(Response::LoginFailed) << wrong;
    QTest::newRow("a right-to-left override in the name")
        << QStringLiteral("jdoe\u202e") << "pw" << int(Response::LoginFailed) << wrong;
    QTest::newRow("a NUL in the password")
        << "jdoe" << QStringLiteral("pw") + QChar(0) + QStringLiteral("x")
        << int(Response::LoginFailed) << wrong;
}

void tst_huxBrokerLogin::preCheck()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, response);
    QFETCH(QString, text);

    QString refusal = QStringLiteral("untouched");
    QCOMPARE(int(huxBrokerLogin::preCheck(userName, password, &refusal)), response);
    QCOMPARE(refusal, text);
}

QTEST_GUILESS_MAIN(tst_huxBrokerLogin)
#include "tst_huxBrokerLogin.moc"
