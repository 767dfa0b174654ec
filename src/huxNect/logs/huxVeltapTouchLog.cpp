#include "huxVeltapTouchLog.h"

#include "QAbstractVeltapTouchController.h"
#include "huxAppendOnlyLogFile_p.h"
#include "huxStorage.h"

class huxVeltapTouchLogPrivate
{
public:
    huxAppendOnlyLogFile file;
};

namespace {
QString roleText(int role)
{
    return role == 1 ? QStringLiteral("Secondary") : QStringLiteral("Primary");
}
} // namespace

huxVeltapTouchLog::huxVeltapTouchLog(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVeltapTouchLogPrivate)
{ }

huxVeltapTouchLog::~huxVeltapTouchLog() = default;

QString huxVeltapTouchLog::canonicalLogFilepath()
{
    return huxStorage::logDirectory() + QStringLiteral("/sensor_logs/sensor.txt");
}

QString huxVeltapTouchLog::logFilepath() const
{
    Q_D(const huxVeltapTouchLog);
    return d->file.filePath();
}

void huxVeltapTouchLog::setLogFilepath(const QString &path)
{
    Q_D(huxVeltapTouchLog);
    if (path == d->file.filePath())
        return;
    uninitialize();
    d->file.setFilePath(path);
}

bool huxVeltapTouchLog::initialize()
{
    Q_D(huxVeltapTouchLog);
    return d->file.open(canonicalLogFilepath());
}

void huxVeltapTouchLog::uninitialize()
{
    Q_D(huxVeltapTouchLog);
    d->file.close();
}

void huxVeltapTouchLog::logSensorState(const QList<ControllerInformation> &infos,
                                       const QDateTime &eventTime)
{
    Q_D(huxVeltapTouchLog);
    if (!initialize() || infos.isEmpty())
        return;
    const QString &separator = huxAppendOnlyLogFile::separator;
    QString text;
    for (const ControllerInformation &info : infos) {
        text += QStringLiteral("%2Name=%3%1%2Status=%4%1")
                    .arg(separator, roleText(info.role),
                         QAbstractVeltapTouchController::typeName(info.type),
                         QAbstractVeltapTouchController::stateName(info.state));
    }
    d->file.writeLine(eventTime, text);
}
