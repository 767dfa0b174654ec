#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QRect>
#include <QRectF>

class QObject;
class QWidget;
class QSkeletonDataScreenCoordinateMapper;
class huxSkeletonControllerSettings;

/*!
 * Where the skeleton data controller's hands point on the screen: the hand
 * directions in normalized coordinates, their pixels on the receiver's
 * screen, and one relative, accelerated pointer per hand body part (the
 * centred hands and the custom centred hands), calibrated once from the
 * settings. The mappers are children of `parent`.
 */
class HUXNECT_TEST_EXPORT huxSkeletonScreenMapping
{
public:
    huxSkeletonScreenMapping(const huxSkeletonControllerSettings &settings, QObject *parent);

    // the geometry of the screen that holds `widget`; empty without one
    static QRect screenOf(const QWidget *widget);
    // follows the screen of a new receiver: clampRect() leaves its 2-pixel border out
    void setReceiver(const QWidget *receiver);
    QRectF clampRect() const { return m_clampRect; }

    // The centred hands of `current` as directions relative to `reference`,
    // normalized over the interaction area, into `out`; false when a
    // direction is not a number and so has no place on the screen.
    bool handPositions(const QSkeletonData &current, const QSkeletonData &reference,
                       QSkeletonData &out) const;
    static QPoint toScreen(const QPointF &normalized, const QRect &screen);
    // the relative pointer of a hand body part; null for other parts
    QSkeletonDataScreenCoordinateMapper *mapper(QSkeletonData::BodyPartType part) const;
    QSkeletonDataScreenCoordinateMapper *mapper(QSkeletonData::QSkeletonSide side) const;

private:
    QSkeletonDataScreenCoordinateMapper *m_leftHand = nullptr;
    QSkeletonDataScreenCoordinateMapper *m_rightHand = nullptr;
    QSkeletonDataScreenCoordinateMapper *m_leftCustomHand = nullptr;
    QSkeletonDataScreenCoordinateMapper *m_rightCustomHand = nullptr;
    QRectF m_interactionRect;
    QRectF m_clampRect { 0.0, 0.0, 1.0, 1.0 };
};
