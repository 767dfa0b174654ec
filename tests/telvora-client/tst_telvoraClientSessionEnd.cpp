// How a session of the telvora-client program ends, run as a program under
// Xvfb against the broker and the demo session server: whatever ends it (the
// broker stopped, its session server gone, a connection that brings nothing
// any more, a decoder that cannot show the session's pictures), the user is
// told why in one box, and a user who came through the connect dialog is
// back at it. Without the dialog the program ends once the box is closed,
// with the exit code it always had.

#include "clientSession.h"
#include "x11TestTools.h"

#include <QtTest>

#include <csignal>

using namespace testSupport;

namespace {

enum SessionEnd {
    BrokerStopped, // SIGTERM, as a service manager stops it: it stops its session servers
    SessionServerKilled, // the session server gone without a word, as in a crash
    SessionServerHangs, // the session server stopped (SIGSTOP): its connections bring nothing
    DecoderUnusable, // H.264 frames for the image decoder
};

// The connection counts as lost after 20 s of silence; the box comes then.
constexpr int LostConnectionBoxMs = 60000;
constexpr int BoxMs = clientProgramStepMs;
const QRegularExpression SessionEndShown(QStringLiteral("Session end shown:"));

} // namespace

class tst_telvoraClientSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void endIsToldInOneBox_data();
    void endIsToldInOneBox();
};

void tst_telvoraClientSessionEnd::endIsToldInOneBox_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("throughDialog");
    QTest::addColumn<QString>("boxTitle"); // a pattern
    QTest::addColumn<QString>("boxText"); // a part of the box's words, as the log has them
    QTest::addColumn<int>("exitCode"); // without the dialog

    const QString ended = QStringLiteral("^Session ended");
    const QString endedText = QStringLiteral("ended the session without giving a reason");
    const QString decoder = QStringLiteral("^Video decoder unusable");
    const QString decoderText = QStringLiteral("cannot decode: it decodes JPEG images only");
    QTest::newRow("broker stopped, through the dialog")
        << int(BrokerStopped) << true << ended << endedText << -1;
    QTest::newRow("broker stopped, without the dialog")
        << int(BrokerStopped) << false << ended << endedText << 0;
    QTest::newRow("session server killed, through the dialog")
        << int(SessionServerKilled) << true << ended << endedText << -1;
    QTest::newRow("connection lost, through the dialog")
        << int(SessionServerHangs) << true << QStringLiteral("^Connection to Telvora server lost")
        << QStringLiteral("for 20 s, so the connection to it is lost") << -1;
    QTest::newRow("decoder unusable, through the dialog")
        << int(DecoderUnusable) << true << decoder << decoderText << -1;
    QTest::newRow("decoder unusable, without the dialog")
        << int(DecoderUnusable) << false << decoder << decoderText << 2;
}

void tst_telvoraClientSessionEnd::endIsToldInOneBox()
{
    QFETCH(int, end);
    QFETCH(bool, throughDialog);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    QFETCH(int, exitCode);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    brokerRun broker;
    // the H.264 test encoder's frames are no pictures for the image decoder
    const QStringList brokerArguments = end == DecoderUnusable
        ? QStringList { QStringLiteral("--encoder"), QStringLiteral("x264TestEncoder") }
        : QStringList();
    QVERIFY2(broker.startForSnapshots(pictures.filePath(QStringLiteral("served.png")), 1,
                                      brokerArguments),
             qPrintable(broker.output()));
    clientSession session(demoSession::size);
    QVERIFY(session.home().isValid());
    clientProgramRun &client = session.client();
    const QStringList arguments { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("--decoder"), QStringLiteral("image") };
    if (end == DecoderUnusable) {
        // the session never shows a picture: its first frame ends it
        QVERIFY(session.launch(
            broker,
            throughDialog ? arguments : arguments + QStringList { QStringLiteral("--no-dialog") }));
        if (throughDialog)
            QVERIFY2(session.pressConnect(demoSession::startMs), qPrintable(session.error()));
    } else if (throughDialog) {
        QVERIFY2(session.startThroughDialog(broker, arguments, demoSession::startMs),
                 qPrintable(session.error()));
    } else {
        QVERIFY2(session.start(broker, arguments, demoSession::startMs),
                 qPrintable(session.error()));
    }

    int boxWaitMs = BoxMs;
    switch (end) {
    case BrokerStopped:
        QCOMPARE(broker.stop(), 0);
        break;
    case SessionServerKilled:
        QCOMPARE(broker.signalSessionServers(SIGKILL), 1);
        break;
    case SessionServerHangs:
        QCOMPARE(broker.signalSessionServers(SIGSTOP), 1);
        boxWaitMs = LostConnectionBoxMs;
        break;
    case DecoderUnusable:
        // the session's first frame brings the box: it waits for the whole start
        boxWaitMs = demoSession::startMs;
        break;
    default:
        break;
    }

    const qulonglong box = waitForWindow(boxTitle, boxWaitMs, client.processId());
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY2(client.waitForLine(SessionEndShown, 10000).hasMatch()
                 && client.standardError().contains(boxText),
             qPrintable(client.standardError()));
    // the session window went before the box came
    QCOMPARE(waitForWindow(QStringLiteral("^Session ID - "), 0, client.processId()), 0ULL);
    QVERIFY(pressUntilClosed(box, boxTitle, QStringLiteral("Return")));

    if (throughDialog) {
        // the dialog again, the program's one window, and the user may connect anew
        qulonglong dialog = 0;
        QDeadlineTimer deadline(BoxMs);
        while (!dialog && !deadline.hasExpired()) {
            const qulonglong shown = waitForWindow(QString(), 1000, client.processId());
            if (shown && !windowTitle(shown).contains(QRegularExpression(boxTitle)))
                dialog = shown;
        }
        QVERIFY2(dialog, qPrintable(client.standardError()));
        QCOMPARE(dialog, session.dialog());
        QVERIFY(client.isRunning());
    } else {
        QCOMPARE(client.waitForExit(BoxMs), exitCode);
    }
    // one box for the one end, and no failure box besides
    QCOMPARE(client.standardError().count(SessionEndShown), 1);
    QCOMPARE(client.standardError().count(QStringLiteral("Failure shown:")), 0);
    if (end == SessionServerHangs)
        broker.signalSessionServers(SIGCONT);
}

QTEST_GUILESS_MAIN(tst_telvoraClientSessionEnd)
#include "tst_telvoraClientSessionEnd.moc"
