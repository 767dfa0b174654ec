// The connect dialog alone, and the controller filling it, reading it and
// logging into it.

#include "controllerTestSupport.h"

#include "HeaderPacket.h"
#include "clientTestSupport.h"
#include "huxClientOfBroker.h"
#include "huxProperty.h"
#include "huxSettingsManager.h"
#include "huxTelvoraClientController.h"
#include "huxTelvoraClientInitDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

template<typename T> T *part(const QWidget &dialog, const char *name)
{
    T *child = dialog.findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("The dialog has no %s", name);
    return child;
}

// The dialog the controller created.
huxTelvoraClientInitDialog *controllerDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<huxTelvoraClientInitDialog *>(widget))
            return dialog;
    }
    return nullptr;
}

} // namespace

class tst_huxTelvoraClientInitDialog : public QObject
{
    Q_OBJECT

private slots:
    void sessionChoice();
    void connectLocksTheSettings();
    void valuesAreClampedToTheirRanges_data();
    void valuesAreClampedToTheirRanges();
    void logLinesAreStamped();
    void advancedSettingsShowAndHide();
    void logoAndAbout();
    void quitButton();

    void controllerFillsTheDialog_data();
    void controllerFillsTheDialog();
    void connectTakesAndStoresTheSettings();
};

void tst_huxTelvoraClientInitDialog::sessionChoice()
{
    huxTelvoraClientInitDialog dialog;
    auto *newSession = part<QRadioButton>(dialog, "newSessionRadioBt");
    auto *existing = part<QRadioButton>(dialog, "exisitingSessionRadioBt");
    auto *idEdit = part<QLineEdit>(dialog, "sessionIdEdit");
    auto *idLabel = part<QLabel>(dialog, "sessionIdLabel");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // joining is the first choice: the id can be typed
    QVERIFY(existing->isChecked());
    QVERIFY(!dialog.isNewSession());
    QVERIFY(idEdit->isEnabled() && !idEdit->isReadOnly() && idLabel->isEnabled());
    QTest::keyClicks(idEdit, QStringLiteral("12345678"));
    QCOMPARE(dialog.sessionId(), QStringLiteral("12345678"));

    // the radio buttons exclude each other through their group
    QTest::mouseClick(newSession, Qt::LeftButton);
    QVERIFY(newSession->isChecked());
    QVERIFY(!existing->isChecked());
    QVERIFY(dialog.isNewSession());
    QVERIFY(!idEdit->isEnabled() && idEdit->isReadOnly() && !idLabel->isEnabled());
    QCOMPARE(idEdit->text(), QStringLiteral("12345678"));
    QCOMPARE(dialog.sessionId(), QString());

    dialog.setNewSession(false);
    QVERIFY(existing->isChecked() && !newSession->isChecked());
    QVERIFY(idEdit->isEnabled() && !idEdit->isReadOnly());
    QCOMPARE(dialog.sessionId(), QStringLiteral("12345678"));

    dialog.setNewSession(true);
    QVERIFY(newSession->isChecked() && !existing->isChecked());
    QVERIFY(!idEdit->isEnabled());
}

void tst_huxTelvoraClientInitDialog::connectLocksTheSettings()
{
    huxTelvoraClientInitDialog dialog;
    auto *connect = part<QPushButton>(dialog, "connectBt");
    auto *connectionTab = part<QWidget>(dialog, "connectionTab");
    auto *newSession = part<QRadioButton>(dialog, "newSessionRadioBt");
    auto *existing = part<QRadioButton>(dialog, "exisitingSessionRadioBt");
    auto *idEdit = part<QLineEdit>(dialog, "sessionIdEdit");
    auto *log = part<QPlainTextEdit>(dialog, "logText");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.status(), huxTelvoraClientInitDialog::Idle);

    // the dialog is locked by the time anyone hears of the request
    bool lockedWhenRequested = false;
    QObject::connect(&dialog, &huxTelvoraClientInitDialog::connectRequest, &dialog, [&] {
        lockedWhenRequested = !connect->isEnabled() && !connectionTab->isEnabled();
    });
    QSignalSpy requests(&dialog, &huxTelvoraClientInitDialog::connectRequest);
    QTest::mouseClick(connect, Qt::LeftButton);
    QCOMPARE(requests.count(), 1);
    QVERIFY(lockedWhenRequested);
    QCOMPARE(dialog.status(), huxTelvoraClientInitDialog::Connecting);
    QCOMPARE(connect->text(), QStringLiteral("Connecting..."));
    QVERIFY(!newSession->isEnabled() && !existing->isEnabled());
    QVERIFY(idEdit->isReadOnly());
    // the log stays usable
    QVERIFY(log->isEnabled());

    dialog.setStatus(huxTelvoraClientInitDialog::Idle);
    QCOMPARE(connect->text(), QStringLiteral("Connect"));
    QVERIFY(connect->isEnabled() && connectionTab->isEnabled());
    QVERIFY(newSession->isEnabled() && existing->isEnabled());
    QVERIFY(!idEdit->isReadOnly());
}

void tst_huxTelvoraClientInitDialog::valuesAreClampedToTheirRanges_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");

    QTest::newRow("bandwidth above 20000") << "bandwidth" << 60000 << 20000;
    QTest::newRow("bandwidth below 50") << "bandwidth" << 10 << 50;
    QTest::newRow("port 0") << "port" << 0 << 1;
    QTest::newRow("port 65535") << "port" << 65535 << 65534;
    QTest::newRow("frame rate 10") << "frameRate" << 10 << 15;
    QTest::newRow("frame rate 100") << "frameRate" << 100 << 99;
    QTest::newRow("frame rate 30") << "frameRate" << 30 << 30;
}

void tst_huxTelvoraClientInitDialog::valuesAreClampedToTheirRanges()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(int, shown);

    huxTelvoraClientInitDialog dialog;
    if (field == QLatin1String("bandwidth")) {
        dialog.setVideoBandwidth(value);
        QCOMPARE(dialog.videoBandwidth(), shown);
        QCOMPARE(part<QSpinBox>(dialog, "bandwidthSpin")->text(),
                 QStringLiteral("%1 kilobits").arg(shown));
    } else if (field == QLatin1String("port")) {
        dialog.setBrokerPort(value);
        QCOMPARE(dialog.brokerPort(), shown);
    } else {
        dialog.setMaxFrameRate(value);
        QCOMPARE(dialog.frameRate(), shown);
    }
}

void tst_huxTelvoraClientInitDialog::logLinesAreStamped()
{
    huxTelvoraClientInitDialog dialog;
    auto *log = part<QPlainTextEdit>(dialog, "logText");

    dialog.appendLogMessage(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 7, 45)),
                            QStringLiteral("Broker negotiation complete"), 2);
    QCOMPARE(log->toPlainText(), QStringLiteral("[14:03:07.045] Broker negotiation complete"));

    const QTime before = QTime::currentTime();
    dialog.appendSplashLogMessage(QStringLiteral("second line"), 0, Qt::red);
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] second line$"))
            .match(lines.at(1));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(1)));
    const QTime stamped = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz"));
    QVERIFY(qAbs(before.msecsTo(stamped)) < 5000);
}

void tst_huxTelvoraClientInitDialog::advancedSettingsShowAndHide()
{
    huxTelvoraClientInitDialog dialog;
    auto *advanced = part<QCheckBox>(dialog, "showAdvancedCheckBox");
    auto *tabs = part<QTabWidget>(dialog, "advancedSettingsTabWidget");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!advanced->isChecked());
    QVERIFY(!tabs->isVisible());
    QCOMPARE(tabs->currentWidget(), part<QWidget>(dialog, "connectionTab"));
    const int collapsedHeight = dialog.height();

    advanced->click();
    QVERIFY(tabs->isVisible());
    QTRY_VERIFY(dialog.height() > collapsedHeight + tabs->minimumSizeHint().height() / 2);

    advanced->click();
    QVERIFY(!tabs->isVisible());
    QTRY_COMPARE(dialog.height(), collapsedHeight);
}

void tst_huxTelvoraClientInitDialog::logoAndAbout()
{
    using namespace huxProperty;
    QCoreApplication::setApplicationVersion(QStringLiteral("4.1.0.7"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Telvora Streaming"));
    qApp->setProperty(QtKeys::ApplicationVersionGit, QStringLiteral("ab12cd3"));
    qApp->setProperty(QtKeys::VelquistCertificationString, QStringLiteral("0123"));
    qApp->setProperty(QtKeys::ApplicationEmailAddress, QStringLiteral("help@example.org"));

    huxTelvoraClientInitDialog dialog;
    // the splash picture's resources are not registered in this process
    auto *logo = part<QLabel>(dialog, "logoLabel");
    QVERIFY(logo->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(logo->text(), QString());

    const QString about = part<QTextEdit>(dialog, "aboutTextEdit")->toPlainText();
    QVERIFY2(about.startsWith(QStringLiteral("Telvora Streaming version 4.1.0.7.\n")),
             qPrintable(about));
    QVERIFY(about.contains(QStringLiteral("Build id: ab12cd3")));
    QVERIFY(about.contains(QStringLiteral("CE 0123")));
    QVERIFY(about.contains(QStringLiteral("Email: help@example.org")));
    QVERIFY(about.contains(QStringLiteral("Phone: ")));
    // no suite statement was set: no line for it
    QVERIFY(!about.contains(QStringLiteral("4.1.0.7.\n\n\n")));
}

void tst_huxTelvoraClientInitDialog::quitButton()
{
    huxTelvoraClientInitDialog dialog;
    QSignalSpy quits(&dialog, &huxTelvoraClientInitDialog::quitRequest);
    QSignalSpy connects(&dialog, &huxTelvoraClientInitDialog::connectRequest);
    QTest::mouseClick(part<QPushButton>(dialog, "quitButton"), Qt::LeftButton);
    QCOMPARE(quits.count(), 1);
    QCOMPARE(connects.count(), 0);
}

void tst_huxTelvoraClientInitDialog::controllerFillsTheDialog_data()
{
    QTest::addColumn<bool>("hasSessionId");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("newSession");

    QTest::newRow("no session id") << false << QString() << true;
    QTest::newRow("session id to join") << true << "12345678" << false;
    // the key alone chooses joining, as the command line's join option does
    QTest::newRow("empty session id") << true << QString() << false;
}

void tst_huxTelvoraClientInitDialog::controllerFillsTheDialog()
{
    QFETCH(bool, hasSessionId);
    QFETCH(QString, sessionId);
    QFETCH(bool, newSession);

    huxTelvoraClientController controller;
    controller.setServerTrust(plainProtocolTrust());
    controller.setMaxFrameRate(20);
    controller.setFixedFrameRate(true);
    controller.setVideoBandwidth(3000);
    controller.setFixedBandwidth(false);
    controller.setBrokerHost(QStringLiteral("broker.example.org"));
    controller.setBrokerPort(2600);
    if (hasSessionId)
        controller.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                        sessionId);
    controller.showDialog();

    huxTelvoraClientInitDialog *dialog = controllerDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->frameRate(), 20);
    QVERIFY(dialog->isFixedFrameRate());
    QCOMPARE(dialog->videoBandwidth(), 3000);
    QVERIFY(!dialog->isFixedBandwidth());
    QCOMPARE(dialog->brokerHost(), QStringLiteral("broker.example.org"));
    QCOMPARE(dialog->brokerPort(), 2600);
    QCOMPARE(dialog->isNewSession(), newSession);
    QCOMPARE(dialog->sessionId(), sessionId);
    QCOMPARE(dialog->status(), huxTelvoraClientInitDialog::Idle);

    // hidden and shown again, it is the same dialog
    dialog->hide();
    controller.showDialog();
    QCOMPARE(controllerDialog(), dialog);
    QVERIFY(dialog->isVisible());
}

void tst_huxTelvoraClientInitDialog::connectTakesAndStoresTheSettings()
{
    scriptedServer server(IPacket::latestStreamVersion());
    QVERIFY(server.listen());

    testSessionWindow window;
    window.resize(640, 480);
    messageBoxLog boxes;
    huxTelvoraClientController controller;
    controller.setServerTrust(plainProtocolTrust());
    controller.setMessageBoxPresenter(boxes.presenter());
    controller.setTelvoraClientWidget(&window);
    controller.setBypassBroker(true);
    QSignalSpy connected(&controller, &huxTelvoraClientController::connectedToServer);
    controller.showDialog();

    // the user edits the settings and asks for a new session
    huxTelvoraClientInitDialog *dialog = controllerDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->setNewSession(true);
    part<QCheckBox>(*dialog, "showAdvancedCheckBox")->click();
    auto *host = part<QLineEdit>(*dialog, "hostEdit");
    host->clear();
    QTest::keyClicks(host, QStringLiteral("127.0.0.1"));
    dialog->setBrokerPort(server.port());
    dialog->setMaxFrameRate(25);
    part<QCheckBox>(*dialog, "dynamicFpsCheck")->setChecked(false);
    dialog->setVideoBandwidth(4000);
    part<QCheckBox>(*dialog, "dynamicBandwidthCheck")->setChecked(true);
    QTest::mouseClick(part<QPushButton>(*dialog, "connectBt"), Qt::LeftButton);

    // stored for the next start
    const huxSettingsManager *settings = huxSettingsManager::instance();
    namespace Telvora = huxSettings::Telvora;
    QCOMPARE(settings->valueAsString(Telvora::brokerHost), QStringLiteral("127.0.0.1"));
    QCOMPARE(settings->valueAsInt(Telvora::brokerPort), int(server.port()));
    QCOMPARE(settings->valueAsInt(Telvora::framesPerSecond), 25);
    QCOMPARE(settings->valueAsBool(Telvora::isFixedFramePerSecond), true);
    QCOMPARE(settings->valueAsInt(Telvora::bandwidth), 4000);
    QCOMPARE(settings->valueAsBool(Telvora::isFixedBandwidth), false);

    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QVERIFY(!dialog->isVisible());
    QVERIFY(window.isVisible());
    QCOMPARE(window.viewMode(), huxTelvoraClientWidgetBase::NewSession);
    QCOMPARE(boxes.count(), 0);

    // the wishes went out in the video connection's header
    QTRY_VERIFY(server.connection(IPacket::VideoStreamType));
    const QList<IPacketSharedPointer> video = server.packets(IPacket::VideoStreamType);
    QVERIFY(!video.isEmpty());
    const auto &header = static_cast<const HeaderPacket &>(*video.first());
    QCOMPARE(header.maxFrameRate(), 25);
    QVERIFY(header.isFixedFrameRate());
    QCOMPARE(header.initialBandwidth(), 4000);
    QVERIFY(!header.isFixedBandwidth());

    // the progress went into the log, each line stamped
    const QStringList log =
        part<QPlainTextEdit>(*dialog, "logText")->toPlainText().split(QLatin1Char('\n'));
    const QStringList expected { QStringLiteral("Connecting to Telvora server 127.0.0.1."),
                                 QStringLiteral("Connected to session ") };
    QCOMPARE(log.size(), expected.size());
    for (int i = 0; i < log.size(); ++i) {
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] "))
                     .match(log.at(i))
                     .hasMatch(),
                 qPrintable(log.at(i)));
        QCOMPARE(log.at(i).mid(15), expected.at(i));
    }
}

QTEST_MAIN(tst_huxTelvoraClientInitDialog)
#include "tst_huxTelvoraClientInitDialog.moc"
