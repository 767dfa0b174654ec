// Whether the session servers find a display, told from the environment they
// inherit and from the display's socket.

#include "huxDisplayCheck.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An X display number with neither a local socket nor a listener on its TCP
// port; -1 when none is found. (Test X servers take the numbers from 99 on.)
int unusedX11DisplayNumber()
{
    for (int number = 40; number < 90; ++number) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(6000 + number)))
            return number;
    }
    return -1;
}

} // namespace

class tst_huxDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void unreachableReason_data();
    void unreachableReason();
    void qtOptionsWinOverTheEnvironment_data();
    void qtOptionsWinOverTheEnvironment();
    void refusalSaysWhatToDo_data();
    void refusalSaysWhatToDo();
    void displayName_data();
    void displayName();
};

void tst_huxDisplayCheck::unreachableReason_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display"); // "%1": a free display number
    QTest::addColumn<bool>("displayListens"); // something listens at that number's port
    QTest::addColumn<QString>("reason");

    QTest::newRow("no DISPLAY") << QString() << QString() << false << "DISPLAY is not set";
    QTest::newRow("xcb, no DISPLAY") << "xcb" << QString() << false << "DISPLAY is not set";
    QTest::newRow("no DISPLAY, offscreen") << "offscreen" << QString() << false << QString();
    QTest::newRow("local display nobody serves")
        << QString() << ":%1" << false << "the X display \":%1\" does not answer";
    QTest::newRow("TCP display nobody serves")
        << QString() << "127.0.0.1:%1.0" << false
        << "the X display \"127.0.0.1:%1.0\" does not answer";
    QTest::newRow("TCP display that answers") << QString() << "localhost:%1" << true << QString();
    QTest::newRow("malformed DISPLAY")
        << QString() << "nonsense" << false << "DISPLAY \"nonsense\" names no X display";
}

void tst_huxDisplayCheck::unreachableReason()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(bool, displayListens);
    QFETCH(QString, reason);

    const int number = unusedX11DisplayNumber();
    QVERIFY(number > 0);
    QTcpServer x11Display;
    if (displayListens)
        QVERIFY(x11Display.listen(QHostAddress::LocalHost, quint16(6000 + number)));

    QProcessEnvironment environment;
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display.arg(number));
    QCOMPARE(huxDisplayCheck::unreachableReason(environment, 5000),
             reason.contains(QLatin1String("%1")) ? reason.arg(number) : reason);
}

void tst_huxDisplayCheck::qtOptionsWinOverTheEnvironment_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");

    QTest::newRow("none") << QStringList { "--size", "1x1" } << "xcb" << ":5";
    QTest::newRow("platform") << QStringList { "-platform", "offscreen" } << "offscreen" << ":5";
    QTest::newRow("two dashes, after =")
        << QStringList { "--platform=wayland", "--display=:7" } << "wayland" << ":7";
    QTest::newRow("display") << QStringList { "-display", "host:1" } << "xcb" << "host:1";
    QTest::newRow("last word without value") << QStringList { "-platform" } << "xcb" << ":5";
}

void tst_huxDisplayCheck::qtOptionsWinOverTheEnvironment()
{
    QFETCH(QStringList, arguments);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":5"));
    const QProcessEnvironment seen = huxDisplayCheck::programEnvironment(
        QStringList { QStringLiteral("program") } + arguments, environment);
    QTEST(seen.value(QStringLiteral("QT_QPA_PLATFORM")), "platform");
    QTEST(seen.value(QStringLiteral("DISPLAY")), "display");
}

void tst_huxDisplayCheck::refusalSaysWhatToDo_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("advice"); // a part of the refusal
    QTest::addColumn<QString>("notAdvised"); // what does not help there

    QTest::newRow("X11") << QString()
                         << "start it in a desktop session, or with DISPLAY naming a running X "
                            "server (Xvfb, for example)."
                         << "WAYLAND_DISPLAY";
    // DISPLAY means nothing to a Wayland client
    QTest::newRow("Wayland")
        << "wayland"
        << "start it in a Wayland desktop session, with WAYLAND_DISPLAY naming the compositor's "
           "display if it is not \"wayland-0\"; or with QT_QPA_PLATFORM=xcb and DISPLAY naming "
           "a running X server (Xvfb, for example)."
        << "or with DISPLAY naming";
}

void tst_huxDisplayCheck::refusalSaysWhatToDo()
{
    QFETCH(QString, platform);
    QFETCH(QString, advice);
    QFETCH(QString, notAdvised);

    QTemporaryDir runtimeFolder; // where no compositor listens
    QVERIFY(runtimeFolder.isValid());
    QProcessEnvironment environment;
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
    const QString refusal =
        huxDisplayCheck::startRefusal({ QStringLiteral("/usr/bin/program") }, 5000, environment);
    QVERIFY2(refusal.startsWith(QStringLiteral("No display is reachable: ")), qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral(". program shows its window on a display: ") + advice),
             qPrintable(refusal));
    QVERIFY2(!refusal.contains(notAdvised), qPrintable(refusal));
}

void tst_huxDisplayCheck::displayName_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display"); // DISPLAY
    QTest::addColumn<QString>("waylandDisplay"); // WAYLAND_DISPLAY
    QTest::addColumn<QString>("name");

    const QString none;
    QTest::newRow("X display") << none << ":57" << none << ":57";
    QTest::newRow("X display, xcb") << "xcb"
                                    << ":58"
                                    << "wayland-1"
                                    << ":58";
    // the screens of one X display are one desktop
    QTest::newRow("a screen of it") << none << ":57.1" << none << ":57";
    QTest::newRow("its local socket named") << none << "unix:57" << none << ":57";
    QTest::newRow("on another host")
        << none << "remote.example:10.0" << none << "remote.example:10";
    QTest::newRow("no X display") << none << none << none << none;
    QTest::newRow("Wayland") << "wayland"
                             << ":57"
                             << "wayland-1"
                             << "wayland-1";
    QTest::newRow("Wayland by default") << "wayland-egl"
                                        << ":57" << none << "wayland-0";
    QTest::newRow("no display needed") << "offscreen"
                                       << ":57" << none << "offscreen";
}

void tst_huxDisplayCheck::displayName()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);

    QProcessEnvironment environment;
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!waylandDisplay.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
    QTEST(huxDisplayCheck::displayName(environment), "name");
}

QTEST_GUILESS_MAIN(tst_huxDisplayCheck)
#include "tst_huxDisplayCheck.moc"
