#include "clientProgramTestSupport.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTest>

namespace {

// Runs an outside tool; false (with its complaint logged) when it failed.
bool runTool(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

clientProgramHome::clientProgramHome()
{
    for (const char *folder : { "settings", "data", "log", "run", "xdg" })
        QDir(m_home.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(path(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool clientProgramHome::setSystemBrokerHost(const QString &host)
{
    QDir(path(QStringLiteral("xdg"))).mkpath(QStringLiteral("Velquist"));
    QFile file(path(QStringLiteral("xdg/Velquist/Telvora-Streaming.conf")));
    return file.open(QIODevice::WriteOnly | QIODevice::Text)
        && file.write(QStringLiteral("[General]\nbrokerHost=%1\n").arg(host).toUtf8()) > 0;
}

QProcessEnvironment clientProgramHome::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUX_SETTINGS_DIR"), path(QStringLiteral("settings")));
    environment.insert(QStringLiteral("HUX_DATA_DIR"), path(QStringLiteral("data")));
    environment.insert(QStringLiteral("HUX_LOG_DIR"), logFolder());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("xdg")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

clientProgramRun::clientProgramRun(const clientProgramHome &home)
    : m_home(home)
    , m_environment(home.environment())
{ }

clientProgramRun::~clientProgramRun()
{
    terminate();
}

void clientProgramRun::setEnvironmentVariable(const QString &name, const QString &value)
{
    m_environment.insert(name, value);
}

bool clientProgramRun::start(const QStringList &arguments)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.start(QStringLiteral(TELVORA_CLIENT_PROGRAM), arguments);
    return m_process.waitForStarted(10000);
}

int clientProgramRun::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    readOutput();
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void clientProgramRun::readOutput()
{
    m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
}

QRegularExpressionMatch clientProgramRun::waitForLine(const QRegularExpression &pattern,
                                                      int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    forever
    {
        readOutput();
        const QStringList lines = m_errors.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                return match;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return pattern.match(QString());
        QTest::qWait(20);
    }
}

QString clientProgramRun::standardOutput()
{
    readOutput();
    return m_output;
}

QString clientProgramRun::standardError()
{
    readOutput();
    return m_errors;
}

void clientProgramRun::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

qulonglong waitForWindow(const QString &titlePattern, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    forever
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), titlePattern });
        search.waitForFinished(10000);
        const QString found = QString::fromLocal8Bit(search.readAllStandardOutput()).trimmed();
        if (!found.isEmpty())
            return found.section(QLatin1Char('\n'), 0, 0).toULongLong();
        if (deadline.hasExpired())
            return 0;
        QTest::qWait(100);
    }
}

bool pressKey(qulonglong window, const QString &key)
{
    return runTool(QStringLiteral("xdotool"),
                   { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(window), QStringLiteral("key"), key });
}

bool clickAt(qulonglong window, const QPoint &position)
{
    return runTool(QStringLiteral("xdotool"),
                   { QStringLiteral("mousemove"), QStringLiteral("--window"),
                     QString::number(window), QString::number(position.x()),
                     QString::number(position.y()), QStringLiteral("click"), QStringLiteral("1") });
}

bool grabWindow(qulonglong window, const QString &pngPath)
{
    const QString xwdPath = pngPath + QStringLiteral(".xwd");
    if (!runTool(QStringLiteral("xwd"),
                 { QStringLiteral("-silent"), QStringLiteral("-id"), QString::number(window),
                   QStringLiteral("-out"), xwdPath }))
        return false;
    const bool converted =
        runTool(QStringLiteral("ffmpeg"),
                { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-i"), xwdPath, pngPath });
    QFile::remove(xwdPath);
    return converted;
}

double psnr(const QString &picturePath, const QString &referencePath, const QSize &referenceSize)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = QStringLiteral("[0:v]crop=%1:%2:0:0,format=yuv444p[a];"
                                          "[1:v]format=yuv444p[b];[a][b]psnr")
                               .arg(referenceSize.width())
                               .arg(referenceSize.height());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-hide_banner"), QStringLiteral("-i"), picturePath,
                   QStringLiteral("-i"), referencePath, QStringLiteral("-filter_complex"), filter,
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") });
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return -1;
    static const QRegularExpression luma(QStringLiteral("PSNR y:([0-9.]+|inf)"));
    const QRegularExpressionMatch match = luma.match(QString::fromLocal8Bit(ffmpeg.readAll()));
    if (!match.hasMatch())
        return -1;
    return match.captured(1) == QLatin1String("inf") ? 1000.0 : match.captured(1).toDouble();
}

bool requestServedSnapshot(const QString &snapshotPath)
{
    QFile::remove(snapshotPath);
    QFile request(snapshotPath + QStringLiteral(".request"));
    if (!request.open(QIODevice::WriteOnly))
        return false;
    request.close();
    // the server removes the request once the picture is written
    QDeadlineTimer deadline(10000);
    while (QFile::exists(request.fileName()) && !deadline.hasExpired())
        QTest::qWait(50);
    return QFile::exists(snapshotPath);
}

double servedWindowPsnr(qulonglong clientWindow, const QString &folder, const QString &clientPicture,
                        const QSize &servedSize)
{
    const QString served = QDir(folder).filePath(QStringLiteral("served.png"));
    const QString shown = QDir(folder).filePath(clientPicture);
    if (!requestServedSnapshot(served) || !grabWindow(clientWindow, shown)) {
        qWarning() << "No picture of the served or the client window";
        return -1;
    }
    const QSize servedPictureSize = QImage(served).size();
    const QSize shownPictureSize = QImage(shown).size();
    if (servedPictureSize != servedSize || shownPictureSize.width() < servedSize.width()) {
        qWarning() << "Served picture" << servedPictureSize << "client picture" << shownPictureSize
                   << "for a served window of" << servedSize;
        return -1;
    }
    return psnr(shown, served, servedSize);
}
