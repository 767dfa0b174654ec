#include "huxTelvoraClientInitDialog.h"
#include "huxTelvoraClientInitDialog_p.h"

#include "huxDocumentationPaths.h"
#include "huxFileSystemHelper.h"
#include "huxProperty.h"
#include "huxResourcePaths.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int NewSessionButtonId = 2;
constexpr int ExistingSessionButtonId = 1;
constexpr int HoldTickMs = 250;

// The suite's button pictures look alike whether a button has the keyboard
// focus or is the one Return presses: the dialog marks both itself.
const char FocusAndDefaultStyle[] =
    "\nQPushButton:default { font-weight: bold; }"
    "\nQPushButton:focus { border-image: none; border: 2px solid steelblue; border-radius: 4px;"
    " background-color: #315f77; }\n";

QString applicationProperty(const char *name)
{
    return qApp->property(name).toString();
}

} // namespace

huxTelvoraClientInitDialogPrivate::huxTelvoraClientInitDialogPrivate(huxTelvoraClientInitDialog *q)
    : q_ptr(q)
{ }

void huxTelvoraClientInitDialogPrivate::setUpLogo()
{
    // a resource that is not registered gives a null picture: the label stays empty
    ui.logoLabel->setPixmap(QPixmap(splashScreenPixmap));
}

void huxTelvoraClientInitDialogPrivate::setUpAboutText()
{
    using namespace huxProperty;
    QString about =
        huxTelvoraClientInitDialog::tr("%1 version %2.<br />")
            .arg(QApplication::applicationDisplayName(), QApplication::applicationVersion());
    const QString suite = applicationProperty(QtKeys::PartOfVelquistSuite);
    if (!suite.isEmpty())
        about += huxTelvoraClientInitDialog::tr("%1<br />").arg(suite);
    about += huxTelvoraClientInitDialog::tr("<br />Build id: %1<br />")
                 .arg(applicationProperty(QtKeys::ApplicationVersionGit));
    const QString certification = applicationProperty(QtKeys::VelquistCertificationString);
    if (!certification.isEmpty())
        about += huxTelvoraClientInitDialog::tr("<br />CE %1<br />").arg(certification);
    about += QApplication::organizationName() + QStringLiteral("<br />\n");
    about += QStringLiteral("%1<br />\n")
                 .arg(applicationProperty(QtKeys::ApplicationOrganizationAddress));
    about += huxTelvoraClientInitDialog::tr("Email: %1<br>\n")
                 .arg(applicationProperty(QtKeys::ApplicationEmailAddress));
    about += huxTelvoraClientInitDialog::tr("Phone: %1<br>\n")
                 .arg(applicationProperty(QtKeys::ApplicationPhoneNumber));
    ui.aboutTextEdit->setHtml(about);
}

void huxTelvoraClientInitDialogPrivate::setUpFailureLine()
{
    // below the session choice, where the eye goes before pressing Connect again
    failureLabel = new QLabel(q_ptr);
    failureLabel->setObjectName(QStringLiteral("failureLabel"));
    failureLabel->setWordWrap(true);
    failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
    failureLabel->hide();
    ui.verticalLayout_2->insertWidget(ui.verticalLayout_2->indexOf(ui.showAdvancedCheckBox),
                                      failureLabel);

    holdTicker = new QTimer(q_ptr);
    holdTicker->setInterval(HoldTickMs);
    QObject::connect(holdTicker, &QTimer::timeout, q_ptr, [this] {
        if (holdEnd.hasExpired())
            holdTicker->stop();
        applyStatus();
    });
}

void huxTelvoraClientInitDialogPrivate::setUpButtons()
{
    // Return presses the default button, or the focused button that may be
    // one: were Quit such a button, it would become the default as soon as
    // it took the focus (which it does when Connect is locked), and Return
    // would end the program. Connect alone is the default, and only while
    // it can be pressed.
    ui.connectBt->setAutoDefault(false);
    ui.quitButton->setAutoDefault(false);
}

void huxTelvoraClientInitDialogPrivate::setConnectPressable(bool pressable)
{
    QWidget *const focus = q_ptr->focusWidget();
    const bool connectHadFocus = focus == ui.connectBt;
    ui.connectBt->setEnabled(pressable);
    ui.connectBt->setDefault(pressable);
    if (!pressable) {
        // Qt moved the focus on to the next widget (Quit, mostly)
        if (connectHadFocus)
            focusTakenFromConnect = q_ptr->focusWidget();
        return;
    }
    // Connect takes its focus back, unless the user moved it elsewhere meanwhile
    if (focusTakenFromConnect && q_ptr->focusWidget() == focusTakenFromConnect)
        ui.connectBt->setFocus(Qt::OtherFocusReason);
    focusTakenFromConnect.clear();
}

void huxTelvoraClientInitDialogPrivate::applyStatus()
{
    const bool idle = status == huxTelvoraClientInitDialog::Idle;
    const bool held = !holdEnd.hasExpired();
    if (!idle)
        ui.connectBt->setText(huxTelvoraClientInitDialog::tr("Connecting..."));
    else if (held)
        ui.connectBt->setText(huxTelvoraClientInitDialog::tr("Connect (%1 s)")
                                  .arg((holdEnd.remainingTime() + 999) / 1000));
    else
        ui.connectBt->setText(huxTelvoraClientInitDialog::tr("Connect"));
    setConnectPressable(idle && !held);
    ui.connectionTab->setEnabled(idle);
    ui.sessionIdEdit->setReadOnly(!idle);
    ui.userNameEdit->setReadOnly(!idle);
    ui.passwordEdit->setReadOnly(!idle);
    ui.newSessionRadioBt->setEnabled(idle);
    ui.exisitingSessionRadioBt->setEnabled(idle);
}

huxTelvoraClientInitDialog::huxTelvoraClientInitDialog(QWidget *parent)
    : QDialog(parent)
    , d_ptr(new huxTelvoraClientInitDialogPrivate(this))
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.setupUi(this);
    // the suite's style sheet, when its resources are registered; without it
    // the platform's style shows focus and default itself
    const QString suiteStyle =
        QString::fromUtf8(huxFileSystemHelper::readFile(QStringLiteral(":/stylesheets.qss")));
    if (!suiteStyle.isEmpty())
        setStyleSheet(suiteStyle + QLatin1String(FocusAndDefaultStyle));
    d->setUpLogo();
    d->setUpFailureLine();
    d->setUpButtons();

    d->sessionStartGroup = new QButtonGroup(this);
    d->sessionStartGroup->setExclusive(true);
    d->sessionStartGroup->addButton(d->ui.newSessionRadioBt, NewSessionButtonId);
    d->sessionStartGroup->addButton(d->ui.exisitingSessionRadioBt, ExistingSessionButtonId);

    d->setUpAboutText();
    onSessionStartGroupChanged();
    onShowAdvancedToggled(false);
    d->applyStatus();

    connect(d->ui.quitButton, &QPushButton::clicked, this,
            &huxTelvoraClientInitDialog::quitRequest);
    connect(d->ui.connectBt, &QPushButton::clicked, this,
            &huxTelvoraClientInitDialog::connectRequest);
    connect(this, &huxTelvoraClientInitDialog::connectRequest, this,
            &huxTelvoraClientInitDialog::onConnectRequested);
    connect(d->sessionStartGroup,
            QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            &huxTelvoraClientInitDialog::onSessionStartGroupChanged);
    connect(d->ui.showAdvancedCheckBox, &QCheckBox::toggled, this,
            &huxTelvoraClientInitDialog::onShowAdvancedToggled);
    // the focused button takes Return before the dialog does
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &huxTelvoraClientInitDialog::showDocumentation);
}

huxTelvoraClientInitDialog::~huxTelvoraClientInitDialog() = default;

huxTelvoraClientInitDialog::Status huxTelvoraClientInitDialog::status() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->status;
}

QString huxTelvoraClientInitDialog::brokerHost() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.hostEdit->text();
}

void huxTelvoraClientInitDialog::setBrokerHost(const QString &host)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.hostEdit->setText(host);
}

int huxTelvoraClientInitDialog::brokerPort() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.portSpin->value();
}

void huxTelvoraClientInitDialog::setBrokerPort(int port)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.portSpin->setValue(port);
}

int huxTelvoraClientInitDialog::frameRate() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.frameRateSpin->value();
}

void huxTelvoraClientInitDialog::setMaxFrameRate(int framesPerSecond)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.frameRateSpin->setValue(framesPerSecond);
}

bool huxTelvoraClientInitDialog::isFixedFrameRate() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return !d->ui.dynamicFpsCheck->isChecked();
}

void huxTelvoraClientInitDialog::setFixedFrameRate(bool isFixed)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.dynamicFpsCheck->setChecked(!isFixed);
}

int huxTelvoraClientInitDialog::videoBandwidth() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.bandwidthSpin->value();
}

void huxTelvoraClientInitDialog::setVideoBandwidth(int kiloBitsPerSec)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.bandwidthSpin->setValue(kiloBitsPerSec);
}

bool huxTelvoraClientInitDialog::isFixedBandwidth() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return !d->ui.dynamicBandwidthCheck->isChecked();
}

void huxTelvoraClientInitDialog::setFixedBandwidth(bool isFixed)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.dynamicBandwidthCheck->setChecked(!isFixed);
}

bool huxTelvoraClientInitDialog::isNewSession() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.newSessionRadioBt->isChecked();
}

void huxTelvoraClientInitDialog::setNewSession(bool isNew)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.newSessionRadioBt->setChecked(isNew);
    d->ui.exisitingSessionRadioBt->setChecked(!isNew);
    onSessionStartGroupChanged();
}

QString huxTelvoraClientInitDialog::sessionId() const
{
    Q_D(const huxTelvoraClientInitDialog);
    if (d->ui.newSessionRadioBt->isChecked())
        return QString();
    return d->ui.sessionIdEdit->text();
}

void huxTelvoraClientInitDialog::setSessionId(const QString &id)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.sessionIdEdit->setText(id);
}

QString huxTelvoraClientInitDialog::userName() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.userNameEdit->text().trimmed();
}

void huxTelvoraClientInitDialog::setUserName(const QString &userName)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.userNameEdit->setText(userName);
}

QString huxTelvoraClientInitDialog::password() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->ui.passwordEdit->text();
}

void huxTelvoraClientInitDialog::setPassword(const QString &password)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.passwordEdit->setText(password);
}

void huxTelvoraClientInitDialog::appendSplashLogMessage(QString msg, int alignment, QColor color)
{
    Q_UNUSED(alignment)
    Q_UNUSED(color)
    appendLogMessage(QDateTime::currentDateTime(), msg, 0);
}

void huxTelvoraClientInitDialog::appendLogMessage(QDateTime when, QString msg, int severity)
{
    Q_UNUSED(severity)
    Q_D(huxTelvoraClientInitDialog);
    d->ui.logText->appendPlainText(when.toString(QStringLiteral("[hh:mm:ss.zzz] ")) + msg);
}

void huxTelvoraClientInitDialog::setStatus(Status status)
{
    Q_D(huxTelvoraClientInitDialog);
    if (status == d->status)
        return;
    d->status = status;
    d->applyStatus();
}

QString huxTelvoraClientInitDialog::failureText() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return d->failureLabel->isHidden() ? QString() : d->failureLabel->text();
}

bool huxTelvoraClientInitDialog::isConnectHeld() const
{
    Q_D(const huxTelvoraClientInitDialog);
    return !d->holdEnd.hasExpired();
}

void huxTelvoraClientInitDialog::showFailure(const QString &text)
{
    Q_D(huxTelvoraClientInitDialog);
    d->failureLabel->setText(text);
    d->failureLabel->setVisible(!text.isEmpty());
    adjustSize();
}

void huxTelvoraClientInitDialog::holdConnect(int ms)
{
    Q_D(huxTelvoraClientInitDialog);
    d->holdEnd = QDeadlineTimer(qMax(0, ms));
    if (ms > 0)
        d->holdTicker->start();
    d->applyStatus();
}

bool huxTelvoraClientInitDialog::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(huxTelvoraClientInitDialog);
    if (d->heldKeys.isHeldPress(event)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void huxTelvoraClientInitDialog::onSessionStartGroupChanged()
{
    Q_D(huxTelvoraClientInitDialog);
    const bool joining = d->ui.exisitingSessionRadioBt->isChecked();
    d->ui.sessionIdLabel->setEnabled(joining);
    d->ui.sessionIdEdit->setEnabled(joining);
    d->ui.sessionIdEdit->setReadOnly(!joining);
}

void huxTelvoraClientInitDialog::onShowAdvancedToggled(bool checked)
{
    Q_D(huxTelvoraClientInitDialog);
    d->ui.advancedSettingsTabWidget->setVisible(checked);
    adjustSize();
}

void huxTelvoraClientInitDialog::showDocumentation()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(hux::telvoraStreamingDocumentationFilePath()));
}

void huxTelvoraClientInitDialog::onConnectRequested()
{
    if (isConnectHeld())
        return; // the owner does not connect either
    setStatus(Connecting);
    showFailure(QString());
}
