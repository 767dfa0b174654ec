#include "QVeltapTouchDataController.h"

#include "QAbstractVeltapTouchController.h"

class QVeltapTouchDataControllerPrivate
{
public:
    QVeltapTouchDataController::ControllerType role = QVeltapTouchDataController::Primary;
    QAbstractVeltapTouchController *producer = nullptr;
};

QVeltapTouchDataController::QVeltapTouchDataController(ControllerType type)
    : QObject(nullptr)
    , d_ptr(new QVeltapTouchDataControllerPrivate)
{
    Q_D(QVeltapTouchDataController);
    d->role = type;
}

QVeltapTouchDataController::~QVeltapTouchDataController() = default;

void QVeltapTouchDataController::setProducer(QAbstractVeltapTouchController *producer)
{
    Q_D(QVeltapTouchDataController);
    d->producer = producer;
}

QAbstractVeltapTouchController *QVeltapTouchDataController::producer() const
{
    Q_D(const QVeltapTouchDataController);
    return d->producer;
}

void QVeltapTouchDataController::setType(ControllerType type)
{
    Q_D(QVeltapTouchDataController);
    d->role = type;
}

QVeltapTouchDataController::ControllerType QVeltapTouchDataController::type() const
{
    Q_D(const QVeltapTouchDataController);
    return d->role;
}
