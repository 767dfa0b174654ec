// A whole session over H.264 with each hardware decoder: the telvora-broker
// program starts the demo session server with the x264 test encoder, and the
// telvora-client program decodes its frames with the Quick Sync or the CUVID
// plug-in on the stand-in runtimes (found through LD_LIBRARY_PATH). Runs
// under Xvfb; ffmpeg compares the client's window with the served window.

#include "clientProgramTestSupport.h"
#include "controllerTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// 600 rows are not whole macroblocks: the encoder's pictures are 608 high
const QSize SessionSize(800, 600);
constexpr int SessionStartMs = 90000;
constexpr double MinimumPsnr = 35.0;

} // namespace

class tst_decoderPluginEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientShowsTheServedWindow_data();
    void clientShowsTheServedWindow();

private:
    //! Has the session server write its window into served.png.

    QTemporaryDir m_pictures;
    brokerRun m_broker;
};

void tst_decoderPluginEndToEnd::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    // the session servers inherit this from the broker
    qputenv("TELVORA_DEMO_SNAPSHOT",
            m_pictures.filePath(QStringLiteral("served.png")).toLocal8Bit());
    const quint16 firstServerPort = unusedPorts(2);
    QVERIFY(firstServerPort);
    QVERIFY2(m_broker.start(firstServerPort, 2,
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

    clientProgramHome home;
    QVERIFY(home.isValid());
    {
        // the session window at the top-left corner, as large as the session
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), SessionSize);
    }
    clientProgramRun client(home);
    client.setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"), runtimeFolder);
    const QString size = QStringLiteral("%1x%2").arg(SessionSize.width()).arg(SessionSize.height());
    QVERIFY(client.start({ QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"), QString::number(m_broker.port()),
                           QStringLiteral("--decoder"), decoder, QStringLiteral("--size"), size,
                           QStringLiteral("--screen-size"), size, QStringLiteral("--no-dialog"),
                           QStringLiteral("--no-update-check") }));
    QVERIFY2(
        client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), SessionStartMs)
            .hasMatch(),
        qPrintable(client.standardError()));
    const qulonglong window = waitForWindow(QStringLiteral("^Session ID - [0-9]{8}"), 10000);
    QVERIFY(window);
    QTest::qWait(2000); // a few frames after the first

    // the frames came as H.264 and the hardware decoder drew them
    QVERIFY2(client.standardError().contains(decoderStarted), qPrintable(client.standardError()));
    QVERIFY2(!client.standardError().contains(QStringLiteral("Frame decode failed")),
             qPrintable(client.standardError()));
    QFile serverLog(m_broker.serverLogPath());
    QVERIFY(serverLog.open(QIODevice::ReadOnly));
    QVERIFY2(!serverLog.readAll().contains("cannot create encoder of type"),
             "the session server fell back to JPEG images");

    const double quality = servedWindowPsnr(
        window, m_pictures.path(), QStringLiteral("client-%1.png").arg(decoder), SessionSize);
    qInfo().noquote() << decoder << "decoder: PSNR of the client's window" << quality << "dB";
    QVERIFY2(quality >= MinimumPsnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
}

QTEST_GUILESS_MAIN(tst_decoderPluginEndToEnd)
#include "tst_decoderPluginEndToEnd.moc"
