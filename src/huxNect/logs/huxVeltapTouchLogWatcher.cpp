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

// The last line that ends in LF (its CR dropped); empty when there is none.
// Text after the last LF is a line still being written and is not judged.
QString lastCompleteLine(const QByteArray &contents)
{
    const int lastEnd = contents.lastIndexOf('\n');
    if (lastEnd < 0)
        return QString();
    const int start = contents.lastIndexOf('\n', lastEnd - 1) + 1;
    QByteArray line = contents.mid(start, lastEnd - start);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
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

    d->file.seek(0);
    const QString line = lastCompleteLine(d->file.readAll());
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
