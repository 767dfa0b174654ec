#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class MousePacket;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;
class TouchPacket;
class WheelPacket;

/*!
 * Where the positions of the session window's input lie in the served
 * window: a logical position of the window, offset and scaled by the content
 * mapping (the exact device pixel ratio, 1.25 or 1.5 as well as 2), falls in
 * one device pixel, and that pixel is the served window's.
 *
 * The pixel is found from the exact position Qt reports, before anything is
 * rounded: the native pixel a user clicks comes back as itself at every
 * ratio, so every pixel of the served picture can be reached. A position
 * inside the window always lands inside its device size, the size the server
 * was told: rounding never takes a click on the window's last column or row
 * past the served window's edge. A position outside the window (a drag that
 * left it) is mapped alike and not bounded.
 *
 * A null mapping leaves the positions unscaled (a ratio of 1).
 */
class huxDevicePixelMapping
{
public:
    /*!
     * mapping: offset and scale (x' = left + width * x); logicalSize: the
     * window's size in logical pixels; deviceSize: its size in device
     * pixels, as sent to the server (invalid: nothing is bounded).
     */
    huxDevicePixelMapping(const QRectF &mapping, const QSizeF &logicalSize,
                          const QSize &deviceSize);

    //! The device pixel (whole numbers) the logical position falls in.
    QPointF map(const QPointF &position) const;

    //! The packets of these events, their positions mapped; owned by the caller.
    MousePacket *mousePacket(const QMouseEvent &event) const;
    WheelPacket *wheelPacket(const QWheelEvent &event) const;
    TouchPacket *touchPacket(const QTouchEvent &event) const;

private:
    qreal mapCoordinate(qreal position, qreal offset, qreal scale, qreal logicalLength,
                        int deviceLength) const;

    QRectF m_mapping;
    QSizeF m_logicalSize;
    QSize m_deviceSize;
};
