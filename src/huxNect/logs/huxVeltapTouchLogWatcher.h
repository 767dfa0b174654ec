#pragma once

#include "QVeltapTouchDataController.h"
#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class huxVeltapTouchLogWatcherPrivate;

/*!
 * Judges the health of one sensor role from the last complete line of the
 * sensor status log, which another process may be writing. A partly written
 * last line is not judged: the line before it is. The file is opened at the
 * first successful query and kept open; each query reads it back from its end
 * as far as the last complete line reaches.
 */
class HUXNECT_EXPORT huxVeltapTouchLogWatcher : public QObject
{
public:
    enum Status : qint32 {
        OK = 0, // the role's last logged state is not critical
        UNAVAILABLE = 1, // the log is missing, empty or badly formatted
        CRITICAL = 2 // the role's last logged state is INACTIVE or STOPPED
    };

    explicit huxVeltapTouchLogWatcher(QObject *parent = nullptr);
    ~huxVeltapTouchLogWatcher() override;

    Status currentStatus(QVeltapTouchDataController::ControllerType role);

protected:
    void initialize();

private:
    Q_DECLARE_PRIVATE(huxVeltapTouchLogWatcher)
    QScopedPointer<huxVeltapTouchLogWatcherPrivate> d_ptr;
};
