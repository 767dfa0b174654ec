#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class QVeltapTouchDataController;
class huxVeltapTouchActivityLogPrivate;

/*!
 * The activity log: a line each time a hover data controller starts
 * (IN_USE) or stops (IDLE) being used, with its role and its producer's
 * sensor kind, appended to "sensor_logs/activity.txt" in the log folder:
 *
 *   <time> TAB TAB Controller PRIMARY TAB (FOGALE) TAB IN_USE CR LF
 *
 * The writers do not open the file: lines are dropped until initialize()
 * has succeeded, and for controllers without a producer. GUI thread only.
 */
class HUXNECT_EXPORT huxVeltapTouchActivityLog : public QObject
{
    Q_OBJECT
public:
    explicit huxVeltapTouchActivityLog(QObject *parent = nullptr);
    ~huxVeltapTouchActivityLog() override;

    bool initialize();
    void uninitialize();

public slots:
    void logControllerInUse(QVeltapTouchDataController *controller);
    void logControllerIdle(QVeltapTouchDataController *controller);

private:
    void logController(QVeltapTouchDataController *controller, const QString &activity);

    Q_DECLARE_PRIVATE(huxVeltapTouchActivityLog)
    QScopedPointer<huxVeltapTouchActivityLogPrivate> d_ptr;
};
