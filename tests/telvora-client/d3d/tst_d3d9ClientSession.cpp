// A whole session shown by the Direct3D 9 view: "telvora-client --directx"
// with the JPEG image codec against the broker program, which starts the
// demo session server. The client window must show the served window; the
// pictures are compared by ffmpeg.

#include "clientSession.h"
#include "controllerTestSupport.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace testSupport;

class tst_d3d9ClientSession : public QObject
{
    Q_OBJECT
private slots:
    void clientWindowShowsServedWindow();

private:
    QTemporaryDir m_pictures;
};

void tst_d3d9ClientSession::clientWindowShowsServedWindow()
{
    QVERIFY(m_pictures.isValid());
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(m_pictures.filePath(QStringLiteral("served.png")), 1),
             qPrintable(broker.output()));

    clientSession session(demoSession::size);
    QVERIFY(session.home().isValid());
    QVERIFY2(session.start(broker,
                           { QStringLiteral("--directx"), QStringLiteral("--hostname"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("--decoder"),
                             QStringLiteral("image") },
                           demoSession::startMs),
             qPrintable(session.error()));
    // the Direct3D view made its render-target texture for the window
    QVERIFY2(session.client()
                 .waitForLine(QRegularExpression(QStringLiteral("CreateTexture")), 0)
                 .hasMatch(),
             qPrintable(session.client().standardError()));

    const double quality = session.waitForServedPicture(m_pictures, QStringLiteral("client.png"));
    QVERIFY2(quality >= demoSession::minimumPsnr,
             qPrintable(
                 QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(m_pictures.path())));
}

QTEST_MAIN(tst_d3d9ClientSession)
#include "tst_d3d9ClientSession.moc"
