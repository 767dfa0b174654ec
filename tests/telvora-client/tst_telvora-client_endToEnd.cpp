// The telvora-client program in a whole session: the telvora-broker program
// starts the demo session server, the client shows its window, clicks and
// a second instance's study request reach it. Runs under Xvfb; the pictures
// are compared by ffmpeg, the windows driven by xdotool.

#include "clientProgramTestSupport.h"
#include "controllerTestSupport.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QtTest>

namespace {

const QSize SessionSize(800, 600);
constexpr int SessionStartMs = 60000;
constexpr double MinimumPsnr = 35.0;

} // namespace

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
    //! Has the server grab its window; the controls file lists where its controls sit.
    QPoint servedControl(const QString &text) const;

    QTemporaryDir m_pictures;
    brokerRun m_broker;
    clientProgramHome m_home;
    std::unique_ptr<clientProgramRun> m_client;
    qulonglong m_window = 0;
};

void tst_telvoraClientEndToEnd::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    QVERIFY(m_home.isValid());
    // the session server inherits this from the broker
    qputenv("TELVORA_DEMO_SNAPSHOT",
            m_pictures.filePath(QStringLiteral("served.png")).toLocal8Bit());
    const quint16 firstServerPort = unusedPorts(2);
    QVERIFY(firstServerPort);
    QVERIFY2(m_broker.start(firstServerPort, 2), qPrintable(m_broker.output()));

    // Only the machine's broker host leads to the broker: the user's setting does not.
    QVERIFY(m_home.setSystemBrokerHost(QStringLiteral("127.0.0.1")));
    {
        QSettings settings(m_home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("telvora/brokerHost"),
                          QStringLiteral("no-broker.invalid"));
        // the session window at the top-left corner, as large as the session
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), SessionSize);
    }

    m_client = std::make_unique<clientProgramRun>(m_home);
    const QString size = QStringLiteral("%1x%2").arg(SessionSize.width()).arg(SessionSize.height());
    QVERIFY(m_client->start(
        { QStringLiteral("--port"), QString::number(m_broker.port()), QStringLiteral("--decoder"),
          QStringLiteral("image"), QStringLiteral("--size"), size, QStringLiteral("--screen-size"),
          size, QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") }));
    QVERIFY2(
        m_client
            ->waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), SessionStartMs)
            .hasMatch(),
        qPrintable(m_client->standardError()));
    m_window = waitForWindow(QStringLiteral("^Session ID - [0-9]{8}"), 10000);
    QVERIFY(m_window);
}

void tst_telvoraClientEndToEnd::cleanupTestCase()
{
    m_client.reset();
}

QPoint tst_telvoraClientEndToEnd::servedControl(const QString &text) const
{
    QFile controls(m_pictures.filePath(QStringLiteral("served.png.controls")));
    if (!controls.open(QIODevice::ReadOnly | QIODevice::Text))
        return QPoint();
    const QStringList lines = QString::fromUtf8(controls.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.section(QLatin1Char(' '), 2) == text)
            return QPoint(line.section(QLatin1Char(' '), 0, 0).toInt(),
                          line.section(QLatin1Char(' '), 1, 1).toInt());
    }
    return QPoint();
}

void tst_telvoraClientEndToEnd::brokerHostFromTheSystemConfiguration()
{
    // the session runs (initTestCase): the client found the broker on 127.0.0.1
    QVERIFY(m_client->standardError().contains(
        QStringLiteral("using registry value for broker address: \"127.0.0.1\"")));
}

void tst_telvoraClientEndToEnd::clientShowsTheServedWindow()
{
    QTest::qWait(2000); // a few frames after the first
    const double quality =
        servedWindowPsnr(m_window, m_pictures.path(), QStringLiteral("client.png"), SessionSize);
    if (quality < MinimumPsnr)
        m_pictures.setAutoRemove(false); // kept for a look
    QVERIFY2(quality >= MinimumPsnr,
             qPrintable(
                 QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(m_pictures.path())));
}

void tst_telvoraClientEndToEnd::clickReachesTheServedButton()
{
    QVERIFY(requestServedSnapshot(m_pictures.filePath(QStringLiteral("served.png"))));
    const QPoint openStudy = servedControl(QStringLiteral("Open study"));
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
    clientProgramRun second(m_home);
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
#include "tst_telvora-client_endToEnd.moc"
