#include "huxCompositeRectF.h"

#include <QtGlobal>

huxCompositeRectF::huxCompositeRectF()
    : m_rects(new QList<InputOutputRectF>)
{ }

huxCompositeRectF::huxCompositeRectF(const QList<InputOutputRectF> &rects)
    : m_rects(new QList<InputOutputRectF>(rects))
{ }

huxCompositeRectF::huxCompositeRectF(const huxCompositeRectF &other)
    : QObject()
    , m_rects(new QList<InputOutputRectF>(*other.m_rects))
{ }

huxCompositeRectF &huxCompositeRectF::operator=(const huxCompositeRectF &other)
{
    *m_rects = *other.m_rects;
    return *this;
}

huxCompositeRectF::~huxCompositeRectF() = default;

QPointF huxCompositeRectF::clamp(const QPointF &point) const
{
    QPointF clamped = point;
    for (const InputOutputRectF &pair : qAsConst(*m_rects)) {
        if (pair.output.isNull())
            continue;
        if (!pair.input.isNull() && !pair.input.contains(clamped))
            continue;
        const QRectF &out = pair.output;
        clamped.setX(qMax(out.left(), qMin(clamped.x(), out.right() - 1)));
        clamped.setY(qMax(out.top(), qMin(clamped.y(), out.bottom() - 1)));
    }
    return clamped;
}
