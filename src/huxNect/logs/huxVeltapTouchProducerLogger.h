#pragma once

#include "QAbstractVeltapTouchController.h"
#include "QVeltapTouchDataController.h"
#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class huxVeltapTouchProducerLoggerPrivate;

/*!
 * Watches up to one finger-hover producer per role and, on every state change
 * of any of them, appends one line to the sensor status log describing all
 * watched producers that still exist. The log is opened at construction.
 * Producers in other threads reach the logger through queued connections.
 */
class HUXNECT_EXPORT huxVeltapTouchProducerLogger : public QObject
{
    Q_OBJECT
public:
    explicit huxVeltapTouchProducerLogger(QObject *parent = nullptr);
    ~huxVeltapTouchProducerLogger() override;

    // replaces the producer watched for the role (null: none); writes nothing
    void addProducer(QAbstractVeltapTouchController *producer,
                     QVeltapTouchDataController::ControllerType role);

protected slots:
    // the states are read from the producers, not from the argument
    void logState(QAbstractVeltapTouchController::ControllerState state);

private:
    Q_DECLARE_PRIVATE(huxVeltapTouchProducerLogger)
    QScopedPointer<huxVeltapTouchProducerLoggerPrivate> d_ptr;
};
