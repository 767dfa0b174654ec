#include "x11TestTools.h"

#include "huxTestProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QtDebug>

#include <optional>

namespace testSupport {

namespace {

// What one xdotool search answered: the windows found (an empty text: none),
// or nothing when it could not tell. A window that vanishes while xdotool
// walks the tree ends it with an X error, status 1 and no output, as "none
// found" does, yet says nothing of the window sought; a busy machine may keep
// it from ending in time.
std::optional<QString> searchWindows(const QStringList &arguments,
                                     const QProcessEnvironment &environment)
{
    QProcess search;
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"), arguments);
    if (!search.waitForFinished(10000) || search.exitStatus() != QProcess::NormalExit) {
        search.kill();
        search.waitForFinished(5000);
        return std::nullopt;
    }
    const QString found = QString::fromLocal8Bit(search.readAllStandardOutput()).trimmed();
    if (!found.isEmpty())
        return found;
    if (search.exitCode() == 1 && search.readAllStandardError().trimmed().isEmpty())
        return QString();
    return std::nullopt;
}

} // namespace

qulonglong waitForWindow(const QString &titlePattern, int timeoutMs, qint64 pid,
                         const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QStringList arguments { QStringLiteral("search"), QStringLiteral("--onlyvisible") };
    // xdotool takes a window matching any condition unless told all must hold
    if (pid > 0)
        arguments << QStringLiteral("--all") << QStringLiteral("--pid") << QString::number(pid);
    arguments << QStringLiteral("--name") << titlePattern;
    const QDeadlineTimer deadline(timeoutMs);
    // "none" is told only by a search that could tell, also when the caller
    // looks just once (a deadline of 0), within this much past the deadline
    const QDeadlineTimer answerDeadline(qMax(timeoutMs, 0) + 30000);
    forever
    {
        const std::optional<QString> found = searchWindows(arguments, environment);
        if (found && !found->isEmpty())
            return found->section(QLatin1Char('\n'), 0, 0).toULongLong();
        if (found ? deadline.hasExpired() : answerDeadline.hasExpired())
            return 0;
        QTest::qWait(100);
    }
}

QString windowTitle(qulonglong window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"),
                { QStringLiteral("getwindowname"), QString::number(window) });
    if (!query.waitForFinished(10000) || query.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

QSize windowSize(qulonglong window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"),
                { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                  QString::number(window) });
    if (!query.waitForFinished(10000) || query.exitCode() != 0)
        return QSize();
    // WINDOW=..., X=..., Y=..., WIDTH=..., HEIGHT=..., SCREEN=...
    QSize size;
    const QStringList lines =
        QString::fromLocal8Bit(query.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

bool typeText(qulonglong window, const QString &text)
{
    return runTool(QStringLiteral("xdotool"),
                   { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(window), QStringLiteral("type"), QStringLiteral("--delay"),
                     QStringLiteral("50"), text });
}

bool pressKey(qulonglong window, const QString &key)
{
    return runTool(QStringLiteral("xdotool"),
                   { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(window), QStringLiteral("key"), key });
}

bool pressUntilClosed(qulonglong window, const QString &titlePattern, const QString &key,
                      int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (waitForWindow(titlePattern, 0)) {
        if (deadline.hasExpired())
            return false;
        pressKey(window, key);
        QTest::qWait(200);
    }
    return true;
}

heldKey::heldKey(qulonglong window, const QString &key)
    : m_key(key)
{
    m_held = runTool(QStringLiteral("xdotool"),
                     { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                       QString::number(window), QStringLiteral("keydown"), key });
}

heldKey::~heldKey()
{
    release();
}

bool heldKey::release()
{
    if (!m_held)
        return true;
    m_held = false;
    return runTool(QStringLiteral("xdotool"), { QStringLiteral("keyup"), m_key });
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

bool xvfbServer::start(int timeoutMs)
{
    // the number comes on standard output once the server takes clients
    if (!m_server.start(QStringLiteral("Xvfb"),
                        { QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-noreset"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                          QStringLiteral("+extension"), QStringLiteral("GLX") }))
        return false;
    const QRegularExpressionMatch number =
        m_server.waitForLine(QRegularExpression(QStringLiteral("^(\\d+)$")), timeoutMs);
    if (!number.hasMatch()) {
        qWarning().noquote() << "Xvfb did not start:" << m_server.output();
        return false;
    }
    m_display = QLatin1Char(':') + number.captured(1);
    return true;
}

qulonglong xvfbServer::waitForWindowOf(qint64 pid, int timeoutMs) const
{
    return waitForWindow(QString(), timeoutMs, pid, m_display);
}

} // namespace testSupport
