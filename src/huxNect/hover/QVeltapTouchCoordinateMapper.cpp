#include "QVeltapTouchCoordinateMapper.h"

class QVeltapTouchCoordinateMapperPrivate
{
public:
    QPointF lastInput;
    QPointF output;
    bool firstPoint = true;
    huxCompositeRectF clampArea;
};

QVeltapTouchCoordinateMapper::QVeltapTouchCoordinateMapper(QObject *parent)
    : QObject(parent)
    , d_ptr(new QVeltapTouchCoordinateMapperPrivate)
{ }

QVeltapTouchCoordinateMapper::~QVeltapTouchCoordinateMapper() = default;

QPointF QVeltapTouchCoordinateMapper::map(const QPointF &input, double gain)
{
    Q_D(QVeltapTouchCoordinateMapper);
    if (d->firstPoint) {
        d->firstPoint = false;
        d->output = d->clampArea.clamp(input);
    } else {
        d->output += (input - d->lastInput) * gain;
    }
    d->lastInput = input;
    return d->output;
}

void QVeltapTouchCoordinateMapper::reset()
{
    Q_D(QVeltapTouchCoordinateMapper);
    d->firstPoint = true;
}

huxCompositeRectF QVeltapTouchCoordinateMapper::compositeRect() const
{
    Q_D(const QVeltapTouchCoordinateMapper);
    return d->clampArea;
}

void QVeltapTouchCoordinateMapper::setCompositeRect(const huxCompositeRectF &rect)
{
    Q_D(QVeltapTouchCoordinateMapper);
    d->clampArea = rect;
}
