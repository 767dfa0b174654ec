#include "huxVeltapTouchLogWatcher.h"

#include "huxNectLogging.h"
#include "huxVeltapTouchLog.h"

#include <QDateTime>
#include <QFile>

class huxVeltapTouchLogWatcherPrivate
{
public:
    bool initialized = false;
    QFile file;
};

namespace {

// The longest line the watcher judges. A line of the sensor status log names
// one producer per role, about 130 bytes for both roles; a longer last line
// was not written by that log (what a copy-truncate rotation or another
// program left there) and holds no valid status. The bound keeps a query's
// cost the same however the file looks: it reads at most a line and a line
// still being written back from the end.
constexpr int longestLine = 64 * 1024;
constexpr int readBackLimit = 2 * longestLine + 1; // the LF between the two

struct LastLine
{
    enum Outcome { Found, NoLine, TooLong };
    Outcome outcome = NoLine;
    QByteArray text; // without its line end
};

// The last line of the file that ends in LF (its CR dropped). It starts after
// the line end or NUL byte before it: the writer writes no NUL, while the hole
// a rotation leaves in front of the writer's next line reads as NULs. Text
// after the last LF is a line still being written and is not judged.
LastLine lastCompleteLine(QFile &file)
{
    const qint64 size = file.size();
    const qint64 from = qMax<qint64>(0, size - readBackLimit);
    if (!file.seek(from))
        return {};
    const QByteArray tail = file.read(size - from);
    if (tail.size() != size - from)
        return {};
    const int lineEnd = tail.lastIndexOf('\n');
    if (tail.size() - lineEnd - 1 > longestLine)
        return { LastLine::TooLong, {} };
    if (lineEnd < 0)
        return {};
    int lineStart = lineEnd;
    while (lineStart > 0 && tail.at(lineStart - 1) != '\n' && tail.at(lineStart - 1) != '\0')
        --lineStart;
    if (lineStart == 0 && from > 0)
        return { LastLine::TooLong, {} }; // it goes on before what was read
    QByteArray line = tail.mid(lineStart, lineEnd - lineStart);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > longestLine)
        return { LastLine::TooLong, {} };
    return { LastLine::Found, line };
}

} // namespace

huxVeltapTouchLogWatcher::huxVeltapTouchLogWatcher(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVeltapTouchLogWatcherPrivate)
{ }

huxVeltapTouchLogWatcher::~huxVeltapTouchLogWatcher() = default;

void huxVeltapTouchLogWatcher::initialize()
{
    Q_D(huxVeltapTouchLogWatcher);
    if (d->initialized)
        return;
    d->file.setFileName(huxVeltapTouchLog::canonicalLogFilepath());
    if (d->file.open(QIODevice::ReadOnly))
        d->initialized = true;
    else
        d->file.close();
}

huxVeltapTouchLogWatcher::Status
huxVeltapTouchLogWatcher::currentStatus(QVeltapTouchDataController::ControllerType role)
{
    Q_D(huxVeltapTouchLogWatcher);
    initialize();
    if (!d->file.isOpen()) {
        qCDebug(lcHuxNect) << "log file missing or unable to open it";
        return UNAVAILABLE;
    }

    const LastLine last = lastCompleteLine(d->file);
    if (last.outcome == LastLine::TooLong) {
        qCWarning(lcHuxNect) << "log file badly formatted";
        return UNAVAILABLE;
    }
    const QString line = QString::fromLatin1(last.text);
    if (line.isEmpty()) {
        qCWarning(lcHuxNect) << "log file empty";
        return UNAVAILABLE;
    }

    QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        qCWarning(lcHuxNect) << "log file badly formatted";
        return UNAVAILABLE;
    }
    const QDateTime time = QDateTime::fromString(parts.takeFirst(), Qt::ISODate);
    if (!time.isValid() || parts.isEmpty() || parts.size() % 2 != 0) {
        qCWarning(lcHuxNect) << "log file badly formatted";
        return UNAVAILABLE;
    }

    const bool secondary = role == QVeltapTouchDataController::Secondary;
    const QString roleWord = secondary ? QStringLiteral("Secondary") : QStringLiteral("Primary");
    const QString namePrefix = roleWord + QStringLiteral("Name=");
    const QString statusPrefix = roleWord + QStringLiteral("Status=");

    QString name;
    QString status;
    bool named = false;
    for (int index = 0; index + 1 < parts.size() && !named; index += 2) {
        named = parts.at(index).contains(roleWord);
        if (named) {
            name = parts.at(index);
            status = parts.at(index + 1);
            name.remove(namePrefix);
            status.remove(statusPrefix);
        }
    }
    if (!named) {
        // no producer of that role was in use when the line was written
        qCDebug(lcHuxNect).noquote() << "log file names no" << roleWord << "controller";
        return UNAVAILABLE;
    }
    if (name.isEmpty() || status.isEmpty()) {
        qCWarning(lcHuxNect) << "log file badly formatted";
        return UNAVAILABLE;
    }
    if (status == QLatin1String("INACTIVE") || status == QLatin1String("STOPPED")) {
        qCWarning(lcHuxNect).noquote() << "controller:" << name << "(" << roleWord << ")"
                                       << "has critical status:" << status;
        return CRITICAL;
    }
    return OK;
}
