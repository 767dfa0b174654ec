// The telvora-client program in a whole session: the telvora-broker program
// starts the demo session server, the client shows its window, clicks and
// a second instance's study request reach it. Runs under Xvfb; the pictures
// are compared by ffmpeg, the windows driven by xdotool.

#include "clientSession.h"
#include "controllerTestSupport.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QtTest>

using namespace testSupport;

class tst_telvoraClientEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void brokerHostFromTheSystemConfiguration();
    void clientShowsTheServedWindow();
    void clickReachesTheServedButton();
    void secondInstanceHandsItsStudyOver();

private:
    QTemporaryDir m_pictures;
    brokerRun m_broker;
    std::unique_ptr<clientSession> m_session;
    qulonglong m_window = 0;
};

void tst_telvoraClientEndToEnd::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    m_session = std::make_unique<clientSession>(demoSession::size);
    clientProgramHome &home = m_session->home();
    QVERIFY(home.isValid());
    QVERIFY2(m_broker.startForSnapshots(m_pictures.filePath(QStringLiteral("served.png")), 2),
             qPrintable(m_broker.output()));

    // Only the machine's broker host leads to the broker: the user's setting does not.
    QVERIFY(home.setSystemBrokerHost(QStringLiteral("127.0.0.1")));
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("telvora/brokerHost"),
                          QStringLiteral("no-broker.invalid"));
    }

    QVERIFY2(m_session->start(m_broker.port(),
                              { QStringLiteral("--decoder"), QStringLiteral("image") },
                              demoSession::startMs),
             qPrintable(m_session->error()));
    m_window = m_session->window();
}

void tst_telvoraClientEndToEnd::cleanupTestCase()
{
    m_session.reset();
}

void tst_telvoraClientEndToEnd::brokerHostFromTheSystemConfiguration()
{
    // the session runs (initTestCase): the client found the broker on 127.0.0.1
    QVERIFY(m_session->client().standardError().contains(
        QStringLiteral("using registry value for broker address: \"127.0.0.1\"")));
}

void tst_telvoraClientEndToEnd::clientShowsTheServedWindow()
{
    const double quality =
        m_session->waitForServedPicture(m_pictures, QStringLiteral("client.png"));
    QVERIFY2(quality >= demoSession::minimumPsnr,
             qPrintable(
                 QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(m_pictures.path())));
}

void tst_telvoraClientEndToEnd::clickReachesTheServedButton()
{
    const QString snapshot = m_pictures.filePath(QStringLiteral("served.png"));
    QVERIFY(requestServedSnapshot(snapshot));
    const QPoint openStudy = servedControl(snapshot, QStringLiteral("Open study"));
    QVERIFY(!openStudy.isNull());
    QVERIFY(clickAt(m_window, openStudy));
    // the first patient is selected in the demo window
    QVERIFY(waitForFileLine(
                m_broker.serverLogPath(),
                QRegularExpression(QStringLiteral("Demo action: Open study: Sample\\^Anna")), 15000)
                .hasMatch());
}

void tst_telvoraClientEndToEnd::secondInstanceHandsItsStudyOver()
{
    clientProgramRun second(m_session->home());
    QVERIFY(second.start(
        { QStringLiteral("--query"), QStringLiteral("telvora://open?studyuid=1.2.3") }));
    QCOMPARE(second.waitForExit(20000), 0);

    const QByteArray fingerprint =
        QCryptographicHash::hash("1.2.3", QCryptographicHash::Sha256).toHex().left(12);
    QVERIFY(
        waitForFileLine(m_broker.serverLogPath(),
                        QRegularExpression(QStringLiteral("Client asks for a study, fingerprint ")
                                           + QString::fromLatin1(fingerprint)),
                        15000)
            .hasMatch());
}

QTEST_GUILESS_MAIN(tst_telvoraClientEndToEnd)
#include "tst_telvoraClientEndToEnd.moc"
