#include "huxVeltapTouchActivityLog.h"

#include "QAbstractVeltapTouchController.h"
#include "QVeltapTouchDataController.h"
#include "huxAppendOnlyLogFile_p.h"
#include "huxStorage.h"

class huxVeltapTouchActivityLogPrivate
{
public:
    huxAppendOnlyLogFile file;
};

huxVeltapTouchActivityLog::huxVeltapTouchActivityLog(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVeltapTouchActivityLogPrivate)
{ }

huxVeltapTouchActivityLog::~huxVeltapTouchActivityLog() = default;

bool huxVeltapTouchActivityLog::initialize()
{
    Q_D(huxVeltapTouchActivityLog);
    return d->file.open(huxStorage::logDirectory() + QStringLiteral("/sensor_logs/activity.txt"));
}

void huxVeltapTouchActivityLog::uninitialize()
{
    Q_D(huxVeltapTouchActivityLog);
    d->file.close();
}

void huxVeltapTouchActivityLog::logControllerInUse(QVeltapTouchDataController *controller)
{
    logController(controller, QStringLiteral("IN_USE"));
}

void huxVeltapTouchActivityLog::logControllerIdle(QVeltapTouchDataController *controller)
{
    logController(controller, QStringLiteral("IDLE"));
}

void huxVeltapTouchActivityLog::logController(QVeltapTouchDataController *controller,
                                              const QString &activity)
{
    Q_D(huxVeltapTouchActivityLog);
    if (!d->file.isOpen() || !controller || !controller->producer())
        return;
    const QString role = controller->type() == QVeltapTouchDataController::Secondary
        ? QStringLiteral("SECONDARY")
        : QStringLiteral("PRIMARY");
    d->file.writeLine(
        QDateTime::currentDateTime(),
        QStringLiteral("%1Controller %2%1(%3)%1%4")
            .arg(huxAppendOnlyLogFile::separator, role,
                 QAbstractVeltapTouchController::typeName(controller->producer()->type()),
                 activity));
}
