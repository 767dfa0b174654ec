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

// what is read back from the end of the log at first; doubled while a line goes on
constexpr qint64 firstReadBack = 4096;

// The last line of the file that ends in LF (its CR dropped); empty when there
// is none or the file cannot be read. Text after the last LF is a line still
// being written and is not judged. The file is read back from its end, so a
// query costs the same however long the log has grown.
QString lastCompleteLine(QFile &file)
{
    qint64 start = file.size(); // the file's bytes from here on are in `tail`
    QByteArray tail;
    qint64 readBack = firstReadBack;
    int lineEnd = -1;
    while (true) {
        if (lineEnd < 0)
            lineEnd = tail.lastIndexOf('\n');
        const int previousEnd = lineEnd > 0 ? tail.lastIndexOf('\n', lineEnd - 1) : -1;
        if (lineEnd >= 0 && (previousEnd >= 0 || start == 0)) {
            QByteArray line = tail.mid(previousEnd + 1, lineEnd - previousEnd - 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return QString::fromLatin1(line);
        }
        if (start == 0)
            return QString(); // no line end at all
        const qint64 from = qMax<qint64>(0, start - readBack);
        if (!file.seek(from))
            return QString();
        const QByteArray chunk = file.read(start - from);
        if (chunk.size() != start - from)
            return QString();
        tail.prepend(chunk);
        if (lineEnd >= 0)
            lineEnd += chunk.size();
        start = from;
        readBack *= 2;
    }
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

    const QString line = lastCompleteLine(d->file);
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
    for (int index = 0; index + 1 < parts.size(); index += 2) {
        name = parts.at(index);
        status = parts.at(index + 1);
        if (name.contains(roleWord)) {
            name.remove(namePrefix);
            status.remove(statusPrefix);
            break;
        }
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
