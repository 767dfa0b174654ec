// A session window larger than the session, as a user may make it: each
// view draws the served window as it is, from the window's top-left corner,
// and a click lands on what is drawn there. By default the window is as large
// as the session. The telvora-broker program starts the demo session server;
// ffmpeg compares the pictures, xdotool clicks. Runs under Xvfb.

#include "clientSession.h"
#include "controllerTestSupport.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QtTest>

using namespace testSupport;

namespace {

// larger than the session (800 x 600) in both directions, by different factors
const QSize WindowSize(1000, 760);
// the demo list's last patient; its row is drawn lower the more a view stretches
const QString LastPatient = QStringLiteral("Specimen^Hugo");

} // namespace

class tst_telvoraClientWindowSize : public QObject
{
    Q_OBJECT

private slots:
    void clickOnDrawnRowSelectsIt_data();
    void clickOnDrawnRowSelectsIt();
    void defaultWindowFitsTheSession_data();
    void defaultWindowFitsTheSession();
};

void tst_telvoraClientWindowSize::clickOnDrawnRowSelectsIt_data()
{
    QTest::addColumn<QStringList>("viewArguments");

    QTest::newRow("OpenGL view") << QStringList();
    QTest::newRow("Direct3D view") << QStringList { QStringLiteral("--directx") };
}

void tst_telvoraClientWindowSize::clickOnDrawnRowSelectsIt()
{
    QFETCH(QStringList, viewArguments);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const QString snapshot = pictures.filePath(QStringLiteral("served.png"));
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(snapshot, 1), qPrintable(broker.output()));
    clientSession session(demoSession::size, QPoint(0, 0), WindowSize);
    QVERIFY(session.home().isValid());
    QVERIFY2(session.start(broker,
                           QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("--decoder"), QStringLiteral("image") }
                               + viewArguments,
                           demoSession::startMs),
             qPrintable(session.error()));

    // the served window is drawn undistorted from the top-left corner...
    const double quality = session.waitForServedPicture(pictures, QStringLiteral("client.png"));
    QVERIFY2(
        quality >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(pictures.path())));
    const QSize shown = QImage(pictures.filePath(QStringLiteral("client.png"))).size();
    QCOMPARE(shown, WindowSize);

    // ...so where the served window has the row, the client window shows it
    QVERIFY(requestServedSnapshot(snapshot));
    const QPoint row = servedControl(snapshot, LastPatient);
    const QPoint openStudy = servedControl(snapshot, QStringLiteral("Open study"));
    QVERIFY2(!row.isNull() && !openStudy.isNull(), "the demo window lists no such row or button");
    QVERIFY(clickAt(session.window(), row));
    QVERIFY(clickAt(session.window(), openStudy));
    const QString opened =
        waitForFileLine(broker.serverLogPath(),
                        QRegularExpression(QStringLiteral("Demo action: Open study: (.*)$")), 15000)
            .captured(1);
    QCOMPARE(opened, LastPatient);
}

void tst_telvoraClientWindowSize::defaultWindowFitsTheSession_data()
{
    clickOnDrawnRowSelectsIt_data();
}

// Without a placement of the user's, the window is as large as the session
// it asks for: no black beside the picture.
void tst_telvoraClientWindowSize::defaultWindowFitsTheSession()
{
    QFETCH(QStringList, viewArguments);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(pictures.filePath(QStringLiteral("served.png")), 1),
             qPrintable(broker.output()));
    clientSession session(demoSession::size);
    session.useDefaultPlacement();
    QVERIFY(session.home().isValid());
    QVERIFY2(session.start(broker,
                           QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("--decoder"), QStringLiteral("image") }
                               + viewArguments,
                           demoSession::startMs),
             qPrintable(session.error()));
    QCOMPARE(windowSize(session.window()), demoSession::size);
    const double quality = session.waitForServedPicture(pictures, QStringLiteral("client.png"));
    QVERIFY2(
        quality >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(pictures.path())));
}

QTEST_GUILESS_MAIN(tst_telvoraClientWindowSize)
#include "tst_telvoraClientWindowSize.moc"
