// A whole session shown by the Direct3D 9 view: "telvora-client --directx"
// with the JPEG image codec against the broker program, which starts the
// demo session server. The client window must show the served window; the
// pictures are compared by ffmpeg.

#include "clientProgramTestSupport.h"
#include "controllerTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {
const QSize SessionSize(800, 600);
constexpr int SessionStartMs = 60000;
constexpr double MinimumPsnr = 35.0;
} // namespace

class tst_d3d9ClientSession : public QObject
{
    Q_OBJECT
private slots:
    void clientWindowShowsServedWindow();

private:
    //! Has the demo server grab its window into served.png.

    QTemporaryDir m_pictures;
};

void tst_d3d9ClientSession::clientWindowShowsServedWindow()
{
    QVERIFY(m_pictures.isValid());
    // the session server inherits this from the broker
    qputenv("TELVORA_DEMO_SNAPSHOT",
            QFile::encodeName(m_pictures.filePath(QStringLiteral("served.png"))));
    brokerRun broker;
    const quint16 firstServerPort = unusedPorts(2);
    QVERIFY(firstServerPort);
    QVERIFY2(broker.start(firstServerPort, 1), qPrintable(broker.output()));

    clientProgramHome home;
    QVERIFY(home.isValid());
    {
        // the session window at the top-left corner, as large as the session
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), SessionSize);
    }
    clientProgramRun client(home);
    const QString size = QStringLiteral("%1x%2").arg(SessionSize.width()).arg(SessionSize.height());
    QVERIFY(client.start(
        { QStringLiteral("--directx"), QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
          QStringLiteral("--port"), QString::number(broker.port()), QStringLiteral("--decoder"),
          QStringLiteral("image"), QStringLiteral("--size"), size, QStringLiteral("--screen-size"),
          size, QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") }));
    QVERIFY2(
        client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), SessionStartMs)
            .hasMatch(),
        qPrintable(client.standardError()));
    // the Direct3D view made its render-target texture for the window
    QVERIFY2(client.waitForLine(QRegularExpression(QStringLiteral("CreateTexture")), 0).hasMatch(),
             qPrintable(client.standardError()));
    const qulonglong window = waitForWindow(QStringLiteral("^Session ID - [0-9]{8}"), 10000);
    QVERIFY(window);

    QTest::qWait(2000); // a few frames after the first
    const double quality =
        servedWindowPsnr(window, m_pictures.path(), QStringLiteral("client.png"), SessionSize);
    if (quality < MinimumPsnr)
        m_pictures.setAutoRemove(false); // kept for a look
    QVERIFY2(quality >= MinimumPsnr,
             qPrintable(
                 QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(m_pictures.path())));
}

QTEST_MAIN(tst_d3d9ClientSession)
#include "tst_d3d9ClientSession.moc"
