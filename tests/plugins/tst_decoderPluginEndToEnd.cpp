// A whole session over H.264 with each hardware decoder: the telvora-broker
// program starts the demo session server with the x264 test encoder, and the
// telvora-client program decodes its frames with the Quick Sync or the CUVID
// plug-in on the stand-in runtimes (found through LD_LIBRARY_PATH). Runs
// under Xvfb; ffmpeg compares the client's window with the served window.

#include "clientSession.h"
#include "controllerTestSupport.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

// H.264 sessions start slower than JPEG ones
constexpr int SessionStartMs = 90000;

} // namespace

class tst_decoderPluginEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientShowsTheServedWindow_data();
    void clientShowsTheServedWindow();
    void missingRuntimeEndsTheSession_data();
    void missingRuntimeEndsTheSession();
    void imageDecoderEndsTheH264Session();
    void jpegSessionNamesTheImageDecoder();

private:
    QTemporaryDir m_pictures;
    brokerRun m_broker;
};

void tst_decoderPluginEndToEnd::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    QVERIFY2(m_broker.startForSnapshots(
                 m_pictures.filePath(QStringLiteral("served.png")), 2,
                 { QStringLiteral("--encoder"), QStringLiteral("x264TestEncoder") }),
             qPrintable(m_broker.output()));
}

void tst_decoderPluginEndToEnd::clientShowsTheServedWindow_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("runtimeFolder");
    QTest::addColumn<QString>("decoderStarted"); // what the plug-in logs when its decoder starts

    QTest::newRow("Quick Sync") << QStringLiteral("intel") << QStringLiteral(HUX_MFX_STANDIN_DIR)
                                << QStringLiteral("Implementation:");
    QTest::newRow("CUVID") << QStringLiteral("cuda") << QStringLiteral(HUX_CUDA_STANDIN_DIR)
                           << QStringLiteral("Decoding on CUDA device");
}

void tst_decoderPluginEndToEnd::clientShowsTheServedWindow()
{
    QFETCH(QString, decoder);
    QFETCH(QString, runtimeFolder);
    QFETCH(QString, decoderStarted);

    // 600 rows are not whole macroblocks: the encoder's pictures are 608 high
    clientSession session(demoSession::size);
    QVERIFY(session.home().isValid());
    clientProgramRun &client = session.client();
    client.setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"), runtimeFolder);
    QVERIFY2(session.start(m_broker,
                           { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--decoder"), decoder },
                           SessionStartMs),
             qPrintable(session.error()));
    // a few frames after the first: the client shows the served window
    const double quality =
        session.waitForServedPicture(m_pictures, QStringLiteral("client-%1.png").arg(decoder));

    // the frames came as H.264 and the hardware decoder drew them
    QVERIFY2(client.standardError().contains(decoderStarted), qPrintable(client.standardError()));
    QVERIFY2(!client.standardError().contains(QStringLiteral("Frame decode failed")),
             qPrintable(client.standardError()));
    QFile serverLog(m_broker.serverLogPath());
    QVERIFY(serverLog.open(QIODevice::ReadOnly));
    QVERIFY2(!serverLog.readAll().contains("cannot create encoder of type"),
             "the session server fell back to JPEG images");

    qInfo().noquote() << decoder << "decoder: PSNR of the client's window" << quality << "dB";
    QVERIFY2(quality >= demoSession::minimumPsnr,
             qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
}

void tst_decoderPluginEndToEnd::missingRuntimeEndsTheSession_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("missing"); // what the message names
    QTest::addColumn<QString>("loaderWords"); // the loader's own, in the log alone; empty: none

    // the plug-in loads (Debian's dispatcher), the runtime it looks for is absent
    QTest::newRow("Quick Sync") << QStringLiteral("intel")
                                << QStringLiteral("could not be started: the Intel media runtime")
                                << QString();
    // the plug-in itself cannot load without the driver's libraries: the user
    // reads what is missing, the log keeps what the loader said
    QTest::newRow("CUVID")
        << QStringLiteral("cuda")
        << QStringLiteral("is not available: the NVIDIA driver \\(libcuda\\.so\\.1, "
                          "libnvcuvid\\.so\\.1\\) is not installed or not on the library path, "
                          "so its plug-in cuvidFrameDecoder cannot load\\.$")
        << QStringLiteral("The plug-in cuvidFrameDecoder is not loaded: .*lib(cuda|nvcuvid)"
                          "\\.so\\.1: cannot open shared object file");
}

// Without its runtime a hardware decoder would leave the window white for
// ever: the user is told which decoder lacks what, and the session ends.
void tst_decoderPluginEndToEnd::missingRuntimeEndsTheSession()
{
    QFETCH(QString, decoder);
    QFETCH(QString, missing);
    QFETCH(QString, loaderWords);

    clientProgramHome home;
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"), QString());
    QVERIFY(client.start(m_broker.clientArguments() + QStringList {
                           QStringLiteral("--decoder"), decoder, QStringLiteral("--no-dialog"),
                           QStringLiteral("--no-update-check") }));
    const qulonglong box =
        waitForWindow(QStringLiteral("^Video decoder unusable$"), SessionStartMs);
    QVERIFY2(box, qPrintable(client.standardError()));
    const QRegularExpression message(
        QStringLiteral("The video decoder \"%1\" %2").arg(decoder, missing));
    QVERIFY2(client.waitForLine(message, clientProgramStepMs).hasMatch(),
             qPrintable(client.standardError()));
    if (!loaderWords.isEmpty())
        QVERIFY2(
            client.waitForLine(QRegularExpression(loaderWords), clientProgramStepMs).hasMatch(),
            qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, QStringLiteral("^Video decoder unusable$"),
                             QStringLiteral("Return")));
    // the session failed
    QVERIFY2(client.waitForExit(clientProgramStepMs) == 2, qPrintable(client.standardError()));
}

// The image decoder cannot read H.264: rather than a white window for ever,
// the user is told which stream met which decoder, and the session ends.
void tst_decoderPluginEndToEnd::imageDecoderEndsTheH264Session()
{
    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(client.start(m_broker.clientArguments() + QStringList {
                           QStringLiteral("--decoder"), QStringLiteral("image"),
                           QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") }));
    const qulonglong box =
        waitForWindow(QStringLiteral("^Video decoder unusable$"), SessionStartMs);
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY2(client
                 .waitForLine(QRegularExpression(QStringLiteral(
                                  "The session sends an H.264 video stream, which the video "
                                  "decoder \"image\" cannot decode")),
                              clientProgramStepMs)
                 .hasMatch(),
             qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, QStringLiteral("^Video decoder unusable$"),
                             QStringLiteral("Return")));
    // the session failed
    QVERIFY2(client.waitForExit(clientProgramStepMs) == 2, qPrintable(client.standardError()));
    // no frame went to the image decoder
    const QString log = client.standardError();
    QVERIFY2(!log.contains(QStringLiteral("Image read failed")), qPrintable(log));
}

// The frames decide the decoder: a JPEG session is decoded by the image
// decoder whatever was chosen, and the log names that one.
void tst_decoderPluginEndToEnd::jpegSessionNamesTheImageDecoder()
{
    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    brokerRun jpegBroker;
    QVERIFY2(jpegBroker.startForSnapshots(pictures.filePath(QStringLiteral("served.png")), 1),
             qPrintable(jpegBroker.output()));
    clientSession session(demoSession::size);
    QVERIFY(session.home().isValid());
    session.client().setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"),
                                            QStringLiteral(HUX_MFX_STANDIN_DIR));
    QVERIFY2(session.start(jpegBroker,
                           { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--decoder"), QStringLiteral("intel") },
                           SessionStartMs),
             qPrintable(session.error()));
    const QString log = session.client().standardError();
    QVERIFY2(
        log.contains(QStringLiteral("using decoder: \"image\" (the session sends JPEG images)")),
        qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("using decoder: \"intel\"")), qPrintable(log));
}

QTEST_GUILESS_MAIN(tst_decoderPluginEndToEnd)
#include "tst_decoderPluginEndToEnd.moc"
