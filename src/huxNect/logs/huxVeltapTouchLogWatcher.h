#pragma once

#include "QVeltapTouchDataController.h"
#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class huxVeltapTouchLogWatcherPrivate;

/*!
 * Judges the health of one sensor role from the last complete line of the
 * sensor status log, which another process may be writing. A partly written
 * last line is not judged: the line before it is. A role that the line does
 * not name is UNAVAILABLE. The file is opened at the first successful query
 * and kept open; each query reads back from its end at most two lines of the
 * longest length the log's lines may have (64 KiB each), so a query costs the
 * same whatever the file holds. A last line, or a line still being written,
 * longer than that was not written by the log and is UNAVAILABLE; the NUL
 * bytes of a hole that a rotation left before the last line are not part of
 * it.
 */
class HUXNECT_EXPORT huxVeltapTouchLogWatcher : public QObject
{
public:
    enum Status : qint32 {
        OK = 0, // the role's last logged state is not critical
        UNAVAILABLE = 1, // the log is missing, empty or badly formatted, or
                         // its last line does not name the role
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
