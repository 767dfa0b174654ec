#pragma once

#include "huxNect_export.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QScopedPointer>

/*!
 * Keeps screen points inside allowed areas: a list of input/output rectangle
 * pairs; clamp() moves a point into the output rectangle of every pair whose
 * input rectangle contains it (a null input rectangle contains every point).
 * Pairs apply in list order, each to the point as earlier pairs left it.
 */
class HUXNECT_EXPORT huxCompositeRectF : public QObject
{
    Q_OBJECT
public:
    struct InputOutputRectF
    {
        QRectF input;
        QRectF output;
    };

    huxCompositeRectF();
    explicit huxCompositeRectF(const QList<InputOutputRectF> &rects);
    // copies the pairs into a new object without parent
    huxCompositeRectF(const huxCompositeRectF &other);
    huxCompositeRectF &operator=(const huxCompositeRectF &other);
    ~huxCompositeRectF() override;

    // Null output rectangles are skipped. The last allowed coordinate lies one
    // unit inside the right and bottom edges: x ends in max(left, min(x, right - 1)).
    QPointF clamp(const QPointF &point) const;

private:
    QScopedPointer<QList<InputOutputRectF>> m_rects;
};
