#include "QSkeletonArmClickRecognizer.h"

#include <QState>
#include <QStateMachine>
#include <QTimer>

class QSkeletonArmClickRecognizerPrivate
{
public:
    QStateMachine *machine = nullptr;
    QState *state0 = nullptr; // waiting for the hand outside the area
    QState *state1 = nullptr; // outside, armed
    QState *state2 = nullptr; // inside, timer running
    QState *state3 = nullptr; // left again: the attempt is judged
    QTimer *timer = nullptr;
    QVector3D lastPosition;
    QVector3D enterPosition;
    QVector3D exitPosition;
    int time = 500;
};

QSkeletonArmClickRecognizer::QSkeletonArmClickRecognizer(QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonArmClickRecognizerPrivate)
{
    Q_D(QSkeletonArmClickRecognizer);
    d->timer = new QTimer(this);
    d->timer->setSingleShot(true);

    // before the machine's own connections, so the position is stored first
    connect(this, qOverload<QVector3D>(&QSkeletonArmClickRecognizer::inside), this,
            &QSkeletonArmClickRecognizer::onInsideOutside);
    connect(this, qOverload<QVector3D>(&QSkeletonArmClickRecognizer::outside), this,
            &QSkeletonArmClickRecognizer::onInsideOutside);

    d->machine = new QStateMachine(this);
    d->state0 = new QState(d->machine);
    d->state1 = new QState(d->machine);
    d->state2 = new QState(d->machine);
    d->state3 = new QState(d->machine);
    const auto inside = qOverload<QVector3D>(&QSkeletonArmClickRecognizer::inside);
    const auto outside = qOverload<QVector3D>(&QSkeletonArmClickRecognizer::outside);
    d->state0->addTransition(this, outside, d->state1);
    d->state1->addTransition(this, inside, d->state2);
    d->state1->addTransition(d->timer, &QTimer::timeout, d->state0);
    d->state2->addTransition(this, outside, d->state3);
    d->state2->addTransition(d->timer, &QTimer::timeout, d->state0);
    d->state3->addTransition(this, &QSkeletonArmClickRecognizer::reset, d->state0);
    connect(d->state2, &QState::entered, this, &QSkeletonArmClickRecognizer::onState2Entered);
    connect(d->state3, &QState::entered, this, &QSkeletonArmClickRecognizer::onState3Entered);
    d->machine->setInitialState(d->state0);
    d->machine->start();
}

QSkeletonArmClickRecognizer::~QSkeletonArmClickRecognizer() = default;

void QSkeletonArmClickRecognizer::setTime(int milliseconds)
{
    Q_D(QSkeletonArmClickRecognizer);
    d->time = milliseconds;
}

int QSkeletonArmClickRecognizer::time() const
{
    Q_D(const QSkeletonArmClickRecognizer);
    return d->time;
}

void QSkeletonArmClickRecognizer::onState2Entered()
{
    Q_D(QSkeletonArmClickRecognizer);
    d->enterPosition = d->lastPosition;
    d->timer->start(d->time);
}

void QSkeletonArmClickRecognizer::onState3Entered()
{
    Q_D(QSkeletonArmClickRecognizer);
    d->exitPosition = d->lastPosition;
    const QVector3D way = (d->exitPosition - d->enterPosition).normalized();
    if (way.y() < -0.71f)
        emit click();
    emit reset();
}

void QSkeletonArmClickRecognizer::onInsideOutside(QVector3D pos)
{
    Q_D(QSkeletonArmClickRecognizer);
    d->lastPosition = pos;
}
