// telvora-client: the streaming client program. Contacts the session broker
// (or a session server straight), shows the served window and sends the
// user's input back.
//
// Exit codes: 0 when another instance runs on the same display (it gets this
// command line) and after the usage text ("--help", printed on the terminal
// whether or not another instance runs; no window opens);
// 1 for a bad command line (an unknown option or value, said in one line on
// standard error), for a start without a reachable display (said the same
// way) and when the OpenGL view is chosen and no valid shared OpenGL context
// exists; 2 when a session without the connect dialog
// could not be opened; otherwise the event loop's code (0 after a session).

#include "huxBrokerHostOverride.h"
#include "huxClientResources.h"
#include "huxClientScreen.h"
#include "huxDirect3DWidget.h"
#include "huxServerTrust.h"
#include "huxTelvoraClientOptions.h"
#include "huxTelvoraClientUsage.h"
#include "huxTelvoraClientWidget.h"
#include "telvoraClientProgramLogging.h"

#include "huxApplication.h"
#include "huxClientOfBroker.h"
#include "huxCommandLine.h"
#include "huxCrashReportInstaller.h"
#include "huxDesktopWidget.h"
#include "huxDisplayCheck.h"
#include "huxPluginManager.h"
#include "huxProperty.h"
#include "huxSettingsManager.h"
#include "huxSharedClientTexture.h"
#include "huxSharedGlTexture.h"
#include "huxSharedImageBuffer.h"
#include "huxSingleApplicationVerifier.h"
#include "huxTelvoraClientController.h"
#include "huxUpdateChecker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QScreen>
#include <QSharedPointer>
#include <QSurfaceFormat>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

const char WindowIconPath[] = ":/icons/telvora.ico";
constexpr int ExitOk = 0;
constexpr int ExitNoOpenGL = 1;
constexpr int ExitBadCommandLine = 1;
constexpr int ExitNoDisplay = 1;
// how long an X display reached over TCP gets to answer
constexpr int DisplayCheckTimeoutMs = 2000;
// the usage text could not be written
constexpr int ExitOutputFailed = 1;
// the program ends because its session could not be opened
constexpr int ExitSessionFailed = 2;

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velquist"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velquist.com"));
    QCoreApplication::setApplicationName(QStringLiteral("telvora-client"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVORA_CLIENT_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Telvora Streaming"));
}

// What the about box of the connect dialog shows.
void setApplicationProperties(QCoreApplication &app)
{
    namespace keys = huxProperty::QtKeys;
    app.setProperty(keys::VelquistCertificationString, QStringLiteral("0000"));
    app.setProperty(keys::ApplicationOrganizationAddress, QStringLiteral("Velquist"));
    app.setProperty(keys::ApplicationEmailAddress, QStringLiteral("support@velquist.com"));
    app.setProperty(keys::ApplicationPhoneNumber, QString());
    app.setProperty(keys::ApplicationVersionGit, QStringLiteral(TELVORA_CLIENT_REVISION));
    app.setProperty(keys::PartOfVelquistSuite,
                    QObject::tr("Telvora Streaming is part of the Velquist suite."));
}

void loadTranslation(QTranslator &translator)
{
    if (translator.load(QLocale(), QStringLiteral("j5w"), QStringLiteral("-"),
                        QStringLiteral(":/languages"), QStringLiteral(".qm")))
        QCoreApplication::installTranslator(&translator);
    else // most locales have no translation: that is no fault, the texts stay English
        qCDebug(lcTelvoraClient) << "No translation for the locale" << QLocale().name();
}

bool noAppCheckRequested()
{
    const huxCommandLine::Parser commandLine(QCoreApplication::arguments(),
                                             huxTelvoraClientOptions::commandLineOptions(),
                                             huxCommandLine::FrameworkOptions::ProgramListed);
    return commandLine.isSet(huxCommandLine::opt::noAppCheck());
}

// One client per user and display: the user's runtime folder, where the
// instances meet, is shared by all of the user's desktops, and a client
// started on another one must open its window there. arguments: as given,
// with Qt's own "-display" that the application takes out.
QString instanceName(const QStringList &arguments)
{
    const QString display = huxDisplayCheck::displayName(
        huxDisplayCheck::programEnvironment(arguments, QProcessEnvironment::systemEnvironment()));
    return QStringLiteral("%1-%2-%3")
        .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName(), display);
}

// The usage goes to the terminal, where a Linux user looks for it.
int printUsage()
{
    const QByteArray text = huxTelvoraClientUsage::text().toLocal8Bit();
    if (std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout)
            != std::size_t(text.size())
        || std::fflush(stdout) != 0)
        return ExitOutputFailed;
    return ExitOk;
}

/*!
 * Prints the usage without a window, so that it works without a display too.
 * The one who asked gets it: it is never handed to a running instance.
 */
int printUsageWithoutWindow(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return printUsage();
}

// A start the program refuses (a command line it cannot use, no display):
// one line on standard error and in the log, and no box, so that a script
// that started the program learns at once.
int refuseStart(int &argc, char **argv, const QString &refusal, int exitCode)
{
    QCoreApplication app(argc, argv);
    huxApplication::initializeLogging(QString());
    qCCritical(lcTelvoraClient).noquote() << refusal;
    return exitCode;
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void loadDecoderPlugins()
{
    huxPluginManager *plugins = huxPluginManager::instance();
    plugins->setWhiteList(
        { QStringLiteral("quickSyncDecoder"), QStringLiteral("cuvidFrameDecoder") });
    plugins->setVerboseLoading(false);
    plugins->initialize();
}

bool hasValidShareContext()
{
    const QOpenGLContext *shareContext = QOpenGLContext::globalShareContext();
    return shareContext && shareContext->isValid();
}

void showWarningBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text);
    box.setWindowIcon(QIcon(QLatin1String(WindowIconPath)));
    box.exec();
}

void showInvalidOpenGlBox()
{
    showWarningBox(QObject::tr("Invalid OpenGL Capabilities"),
                   QObject::tr("The OpenGL specification of this computer do not meet the minimum "
                               "requirements. The program will now exit."));
}

void logOpenGlStrings(QOffscreenSurface *surface)
{
    QOpenGLContext context;
    context.setShareContext(QOpenGLContext::globalShareContext());
    if (!context.create() || !context.makeCurrent(surface)) {
        qCDebug(lcTelvoraClient) << "OpenGL strings not available";
        return;
    }
    QOpenGLFunctions *gl = context.functions();
    const auto glString = [gl](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char *>(gl->glGetString(name)));
    };
    qCDebug(lcTelvoraClient) << "OpenGL";
    qCDebug(lcTelvoraClient) << "Vendor: " << glString(GL_VENDOR);
    qCDebug(lcTelvoraClient) << "Version: " << glString(GL_VERSION);
    qCDebug(lcTelvoraClient) << "Renderer: " << glString(GL_RENDERER);
    context.doneCurrent();
}

/*!
 * The session window and the picture record it draws from: the OpenGL view
 * draws the shared client texture, the Direct3D 9 view the memory picture in
 * huxSharedImageBuffer.
 */
struct ClientView
{
    std::unique_ptr<huxTelvoraClientWidgetBase> widget;
    huxTelvoraClientWidget *openGlView = nullptr; //!< the widget, when it is the OpenGL view
    huxDirect3DWidget *direct3DView = nullptr; //!< the widget, when it is the Direct3D 9 view
    std::unique_ptr<huxSharedClientTexture> texture;
    std::unique_ptr<QOffscreenSurface> surface;
    //! shared with the decoder worker, which may outlive the view when it is stuck
    QSharedPointer<huxSharedImageBuffer> imageBuffer;

    void handTo(huxTelvoraClientController &controller) const
    {
        if (texture)
            controller.setSharedTexture(texture.get());
        else
            controller.setSharedImageBuffer(imageBuffer);
    }

    // the widget goes first: it draws from the record
    void release()
    {
        openGlView = nullptr;
        direct3DView = nullptr;
        widget.reset();
        texture.reset();
        surface.reset();
        imageBuffer.reset();
    }
};

//! The OpenGL view; null after the invalid-OpenGL box when there is no valid share context.
std::unique_ptr<huxTelvoraClientWidget> createOpenGlView()
{
    auto view = std::make_unique<huxTelvoraClientWidget>();
    QSurfaceFormat format;
    format.setSamples(0);
    format.setSwapInterval(0);
    view->setFormat(format);
    if (!hasValidShareContext()) {
        showInvalidOpenGlBox();
        return nullptr;
    }
    return view;
}

void attachOpenGlTarget(ClientView &view)
{
    view.surface = std::make_unique<QOffscreenSurface>();
    view.surface->setScreen(QGuiApplication::primaryScreen());
    view.surface->create();
    view.texture = std::make_unique<huxSharedClientTexture>();
    view.texture->shareContext = QOpenGLContext::globalShareContext();
    view.texture->surface = view.surface.get();
    view.openGlView->setSharedTexture(view.texture.get());
    logOpenGlStrings(view.surface.get());
}

void attachImageBuffer(ClientView &view)
{
    view.imageBuffer = QSharedPointer<huxSharedImageBuffer>::create();
    view.direct3DView->setSharedImageBuffer(view.imageBuffer.data());
}

// Whom the client trusts as its server: the options, and the certificates
// the user accepted before.
huxServerTrust serverTrust(const huxTelvoraClientOptions &options)
{
    huxServerTrust trust;
    trust.setPlain(options.plainProtocol);
    trust.setCaCertificates(options.caCertificates);
    trust.setPinnedFingerprint(options.pinnedFingerprint);
    trust.setKnownFingerprints(
        huxSettingsManager::instance()->value(huxSettings::Telvora::knownServerFingerprints).toMap());
    return trust;
}

void configureController(huxTelvoraClientController &controller,
                         const huxTelvoraClientOptions &options, huxTelvoraClientWidgetBase *view)
{
    controller.setClientType(options.clientType);
    controller.setClientScreenSize(options.clientScreenSize);
    controller.setClientSize(options.clientSize);
    controller.setClientDPI(int(options.clientDpi));
    controller.setMaxFrameRate(options.maxFrameRate);
    controller.setFixedFrameRate(options.fixedFrameRate);
    controller.setVideoBandwidth(options.bandwidth);
    controller.setFixedBandwidth(options.fixedBandwidth);
    controller.setBrokerHost(options.brokerHost);
    controller.setBrokerPort(options.brokerPort);
    controller.setTelvoraClientWidget(view);
    controller.setVideoDecoderType(options.decoderType);
    controller.setVideoDecoderAccelerationType(options.accelerationType);
    controller.setBypassBroker(options.bypassBroker);
    controller.setAdmissionSecret(options.admissionSecret);
    controller.setServerTrust(serverTrust(options));
    controller.setLogin(options.userName, options.password);
    // without the dialog nobody is there to compare a fingerprint
    controller.setMayAskUser(options.dialogMode);
    // without the dialog the command line holds for this run alone
    controller.setStoresConnectionSettings(options.dialogMode);
    for (const huxTelvoraClientOptions::Parameter &parameter : options.frameworkParameters)
        controller.setOptionalParameter(parameter.first, parameter.second);
    for (const huxTelvoraClientOptions::Parameter &item : options.queryItems)
        controller.setOptionalParameter(item.first, item.second);
}

Qt::WindowState windowMode(const huxTelvoraClientOptions &options)
{
    if (options.fullScreen)
        return Qt::WindowFullScreen;
    if (huxSettingsManager::instance()->valueAsBool(huxSettings::Application::wasFullScreen))
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

void offerUpdate(const QString &version, const QString &url)
{
    const QMessageBox::StandardButton answer = QMessageBox::information(
        nullptr, QObject::tr("Update available"),
        QObject::tr("An update is available (V%1). Download it now?").arg(version),
        QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(url));
}

//! Deletes itself when its check is done; never started with "--no-update-check".
QPointer<huxUpdateChecker> startUpdateCheck(bool start)
{
    auto *checker =
        new huxUpdateChecker(QUrl(huxDesktopWidget::updateServerAddress(), QUrl::TolerantMode));
    checker->setApplicationName(QStringLiteral("telvora"));
    QObject::connect(checker, &huxUpdateChecker::updateAvailable, checker, &offerUpdate);
    QObject::connect(checker, &huxUpdateChecker::checkFinished, checker, &QObject::deleteLater);
    if (start)
        QTimer::singleShot(0, checker, &huxUpdateChecker::checkForUpdate);
    return checker;
}

// The framework's services the program uses, once the application exists.
void setUpFramework(QCoreApplication &app)
{
    huxDesktopWidget::setInternalSoftwareName(QStringLiteral("telvora-client"));
    setApplicationProperties(app);
    huxSettingsManager::instance()->setTargetLevel(huxSettings::Setting::UserLevel);
    huxApplication::initializeLogging(QString());
    huxApplication::registerHuxMetaTypes();
    // IPacketSharedPointer, the packets' queued type, is registered when telvoraCore loads
}

huxTelvoraClientOptions readOptions()
{
    return huxTelvoraClientOptions::fromArguments(
        QCoreApplication::arguments(), huxClientScreen::primary(), huxBrokerHostOverride::value());
}

/*!
 * One run of the client window: the view with its picture record, the
 * controller that opens the session in it, and the update check, from their
 * creation to their release after the event loop.
 */
class ClientSession
{
public:
    ClientSession(QApplication &app, const huxTelvoraClientOptions &options)
        : m_app(app)
        , m_options(options)
    { }

    //! The program's exit code. instanceGuard: tells the controller of later starts of the program.
    int run(huxSingleApplicationVerifier &instanceGuard);

private:
    //! False after the invalid-OpenGL box: the OpenGL view needs a valid share context.
    bool createView();
    void placeView();
    void attachPictureRecord();
    void createController();
    void connectSessionEnd();
    void connectInstanceGuard(huxSingleApplicationVerifier &instanceGuard);
    void askAgainOrQuit(huxTelvoraClientController &controller);
    int exitCode() const { return m_sessionFailed ? ExitSessionFailed : ExitOk; }
    void restoreWindow();
    void scheduleStart();
    int runEventLoop();
    void shutDown();

    QApplication &m_app;
    const huxTelvoraClientOptions m_options;
    // Without the dialog a failed session ends the program, and its exit code
    // tells a calling script so.
    bool m_sessionFailed = false;
    ClientView m_view;
    std::unique_ptr<huxTelvoraClientController> m_controller;
    QPointer<huxUpdateChecker> m_updateChecker;
};

int ClientSession::run(huxSingleApplicationVerifier &instanceGuard)
{
    if (!createView())
        return ExitNoOpenGL;
    placeView();
    attachPictureRecord();
    createController();
    connectSessionEnd();
    connectInstanceGuard(instanceGuard);
    restoreWindow();
    scheduleStart();
    m_updateChecker = startUpdateCheck(m_options.updateCheck);
    const int code = runEventLoop();
    shutDown();
    return code;
}

bool ClientSession::createView()
{
    if (m_options.direct3D) {
        // the Direct3D path does not need OpenGL
        auto direct3DView = std::make_unique<huxDirect3DWidget>();
        m_view.direct3DView = direct3DView.get();
        m_view.widget = std::move(direct3DView);
        return true;
    }
    std::unique_ptr<huxTelvoraClientWidget> openGlView = createOpenGlView();
    if (!openGlView)
        return false;
    m_view.openGlView = openGlView.get();
    m_view.widget = std::move(openGlView);
    return true;
}

void ClientSession::placeView()
{
    const huxClientScreen screen = huxClientScreen::primary();
    m_view.widget->setWindowIcon(QIcon(QLatin1String(WindowIconPath)));
    m_view.widget->setWindowTitle(QStringLiteral("Telvora Streaming"));
    // as large as the session it asks for (device pixels): the window's
    // default size, unless the user's own was stored
    m_view.widget->setGeometry(
        QRect(screen.geometry.topLeft(), m_options.clientSize / screen.devicePixelRatio));
}

void ClientSession::attachPictureRecord()
{
    if (m_view.direct3DView)
        attachImageBuffer(m_view);
    else
        attachOpenGlTarget(m_view);
}

void ClientSession::createController()
{
    m_controller = std::make_unique<huxTelvoraClientController>();
    configureController(*m_controller, m_options, m_view.widget.get());
    m_view.handTo(*m_controller);
}

void ClientSession::connectSessionEnd()
{
    huxTelvoraClientController *controller = m_controller.get();
    QObject::connect(controller, &huxTelvoraClientController::connectionFailed, &m_app,
                     [this] { m_sessionFailed = true; });
    QObject::connect(controller, &huxTelvoraClientController::forceQuit, &m_app,
                     [this] { QCoreApplication::exit(exitCode()); });
    QObject::connect(controller, &huxTelvoraClientController::quitRequested, &m_app,
                     [this, controller] { askAgainOrQuit(*controller); });
}

// With the dialog the user may try again; without it the program ends.
void ClientSession::askAgainOrQuit(huxTelvoraClientController &controller)
{
    if (m_options.dialogMode) {
        m_sessionFailed = false;
        controller.resetDialog();
        controller.showDialog();
    } else {
        QCoreApplication::exit(exitCode());
    }
}

void ClientSession::connectInstanceGuard(huxSingleApplicationVerifier &instanceGuard)
{
    QObject::connect(&instanceGuard, &huxSingleApplicationVerifier::showUp, m_controller.get(),
                     &huxTelvoraClientController::raiseWindowToFront);
    QObject::connect(&instanceGuard, &huxSingleApplicationVerifier::argumentsAcquired,
                     m_controller.get(), &huxTelvoraClientController::parseArguments);
}

void ClientSession::restoreWindow()
{
    m_view.widget->readSettings();
    m_controller->setWindowMode(windowMode(m_options));
}

// The dialog, or the connection, starts once the event loop runs.
void ClientSession::scheduleStart()
{
    auto *startTimer = new QTimer(&m_app);
    startTimer->setSingleShot(true);
    startTimer->setInterval(0);
    if (m_options.joinsSession)
        m_controller->setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                           m_options.joinSessionId);
    if (m_options.dialogMode)
        QObject::connect(startTimer, &QTimer::timeout, m_controller.get(),
                         &huxTelvoraClientController::showDialog);
    else
        QObject::connect(startTimer, &QTimer::timeout, m_controller.get(),
                         &huxTelvoraClientController::showDialogAndStartConnect);
    startTimer->start();
}

int ClientSession::runEventLoop()
{
    qCDebug(lcTelvoraClient) << "Entering main event loop";
    return m_app.exec();
}

void ClientSession::shutDown()
{
    qCInfo(lcTelvoraClient).noquote()
        << "Session statistics:" << m_view.widget->sessionTotalsString();
    m_view.widget->writeSettings();
    m_controller.reset(); // stops the session threads, which use the picture record
    m_view.release();
    delete m_updateChecker.data();
}

/*!
 * The program with its window, for a command line it can use: one instance,
 * the framework set up, the decoder plug-ins loaded, then the session.
 */
int runClient(int &argc, char **argv)
{
    huxApplication::provideRuntimeDirectory();
    huxSharedGlTexture::enableSharedContexts();
    const QString instance = instanceName(argumentsOf(argc, argv));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QLatin1String(WindowIconPath)));
    huxSingleApplicationVerifier instanceGuard(noAppCheckRequested(), false, false, instance);
    if (instanceGuard.anotherInstanceExists())
        return ExitOk;
    setUpFramework(app);
    huxCrashReportInstaller crashReports;
    crashReports.install();
    huxClientResources::load(QCoreApplication::applicationDirPath());
    QTranslator translator;
    loadTranslation(translator);
    loadDecoderPlugins();
    const huxTelvoraClientOptions options = readOptions();
    if (!options.trustProblem.isEmpty()) {
        // connecting could only fail, or trust a server it must not
        qCCritical(lcTelvoraClient).noquote() << options.trustProblem;
        return ExitBadCommandLine;
    }
    ClientSession session(app, options);
    return session.run(instanceGuard);
}

} // namespace

int main(int argc, char *argv[])
{
    setApplicationIdentity();
    // the suite's line from the first message on; the log file opens later
    huxApplication::initializeConsoleLogging(true);
    const QStringList commandLine = argumentsOf(argc, argv);
    if (huxTelvoraClientUsage::isRequested(commandLine))
        return printUsageWithoutWindow(argc, argv);
    // refused here, without a display, and never handed to a running instance,
    // so that the script that gave it learns so from the exit code
    const QString refusal = huxTelvoraClientOptions::commandLineRefusal(commandLine);
    if (!refusal.isEmpty())
        return refuseStart(argc, argv, refusal, ExitBadCommandLine);
    // without a display the window system would abort the program with a
    // message over several lines
    const QString noDisplay = huxDisplayCheck::startRefusal(commandLine, DisplayCheckTimeoutMs);
    if (!noDisplay.isEmpty())
        return refuseStart(argc, argv, noDisplay, ExitNoDisplay);
    return runClient(argc, argv);
}
