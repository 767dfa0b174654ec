#pragma once

#include "huxNect_export.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QScopedPointer>

class huxVeltapTouchLogPrivate;

/*!
 * The sensor status log: one line per call, with the kind, role and state
 * of each finger-hover producer in use, appended to a text file that only
 * grows ("sensor_logs/sensor.txt" in the log folder by default). Lines look
 * like (TAB between fields, CR LF at the end):
 *
 *   2017-03-01 14:05:09.120 PrimaryName=FOGALE PrimaryStatus=ACTIVE ...
 *
 * Opened on first write; a failed opening loses that line with a warning
 * and is retried by the next write. One thread only.
 */
class HUXNECT_EXPORT huxVeltapTouchLog : public QObject
{
    Q_OBJECT
public:
    struct ControllerInformation
    {
        qint32 type = 0; // the producer's sensor kind
        qint32 role = 0; // 1 secondary, any other value primary
        qint32 state = 0; // the producer's state
    };

    explicit huxVeltapTouchLog(QObject *parent = nullptr);
    ~huxVeltapTouchLog() override;

    static QString canonicalLogFilepath();
    QString logFilepath() const;
    // another path closes the log; the next write opens the new file
    void setLogFilepath(const QString &path);

    bool initialize();
    void uninitialize();

public slots:
    // nothing is written for an empty list
    void logSensorState(const QList<huxVeltapTouchLog::ControllerInformation> &infos,
                        const QDateTime &eventTime = QDateTime::currentDateTime());

private:
    Q_DECLARE_PRIVATE(huxVeltapTouchLog)
    QScopedPointer<huxVeltapTouchLogPrivate> d_ptr;
};

Q_DECLARE_METATYPE(huxVeltapTouchLog::ControllerInformation)
