#include "huxVeltapTouchProducerLogger.h"

#include "huxVeltapTouchLog.h"

#include <QMap>
#include <QPointer>

class huxVeltapTouchProducerLoggerPrivate
{
public:
    // by role, so the primary role comes first
    QMap<int, QPointer<QAbstractVeltapTouchController>> producers;
    huxVeltapTouchLog *log = nullptr;
};

huxVeltapTouchProducerLogger::huxVeltapTouchProducerLogger(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVeltapTouchProducerLoggerPrivate)
{
    Q_D(huxVeltapTouchProducerLogger);
    d->log = new huxVeltapTouchLog(this);
    d->log->initialize();
}

huxVeltapTouchProducerLogger::~huxVeltapTouchProducerLogger() = default;

void huxVeltapTouchProducerLogger::addProducer(QAbstractVeltapTouchController *producer,
                                               QVeltapTouchDataController::ControllerType role)
{
    Q_D(huxVeltapTouchProducerLogger);
    const auto found = d->producers.constFind(role);
    if (found != d->producers.constEnd()) {
        if (found.value() == producer)
            return;
        const QPointer<QAbstractVeltapTouchController> previous = found.value();
        d->producers.remove(role);
        if (previous)
            disconnect(previous, nullptr, this, nullptr);
    }
    d->producers.insert(role, producer);
    if (producer) {
        connect(producer, &QAbstractVeltapTouchController::stateChanged, this,
                &huxVeltapTouchProducerLogger::logState);
    }
}

void huxVeltapTouchProducerLogger::logState(QAbstractVeltapTouchController::ControllerState)
{
    Q_D(huxVeltapTouchProducerLogger);
    QList<huxVeltapTouchLog::ControllerInformation> infos;
    for (auto it = d->producers.begin(); it != d->producers.end();) {
        if (!it.value()) {
            it = d->producers.erase(it);
            continue;
        }
        infos.append({ it.value()->type(), it.key(), it.value()->state() });
        ++it;
    }
    if (!infos.isEmpty())
        d->log->logSensorState(infos, QDateTime::currentDateTime());
}
