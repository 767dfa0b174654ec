#pragma once

#include "huxCompositeRectF.h"
#include "huxNect_export.h"

#include <QObject>
#include <QPointF>
#include <QScopedPointer>

class QVeltapTouchCoordinateMapperPrivate;

/*!
 * Turns a finger's successive screen positions into a cursor position. The
 * first position after construction or reset(), clamped by the composite
 * rectangle, places the cursor; later positions move it by their change
 * times a gain (0 holds it still, 1 follows the finger), without clamping
 * again.
 */
class HUXNECT_EXPORT QVeltapTouchCoordinateMapper : public QObject
{
    Q_OBJECT
public:
    explicit QVeltapTouchCoordinateMapper(QObject *parent = nullptr);
    ~QVeltapTouchCoordinateMapper() override;

    QPointF map(const QPointF &input, double gain);
    // the next map() places the cursor afresh
    void reset();

    huxCompositeRectF compositeRect() const;
    void setCompositeRect(const huxCompositeRectF &rect);

private:
    Q_DECLARE_PRIVATE(QVeltapTouchCoordinateMapper)
    QScopedPointer<QVeltapTouchCoordinateMapperPrivate> d_ptr;
};
