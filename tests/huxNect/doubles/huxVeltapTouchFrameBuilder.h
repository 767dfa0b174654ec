#pragma once

#include "QVeltapTouchData.h"

#include <QRect>

/*!
 * Builds finger-hover frames for tests: a depth grid of a given size and
 * fingers whose blob and finger masks are rectangles of that grid.
 */
class huxVeltapTouchFrameBuilder
{
public:
    explicit huxVeltapTouchFrameBuilder(int width = 8, int height = 6);

    // an 8-bit indexed mask of the grid's size, non-zero inside `area`
    QImage mask(const QRect &area) const;
    // a finger with rectangular masks (empty rectangles give empty masks)
    QVeltapTouchData::Finger finger(int id, const QRect &blob, const QRect &tip) const;

    // a finger as the hover controller sees it: the tip at (x, y, z) in
    // sensor space (y = 0 on the screen plane, below 0 in front of it)
    static QVeltapTouchData::Finger
    hoverFinger(int id, const QVector3D &tip,
                QVeltapTouchData::HandPose pose = QVeltapTouchData::Default);

    huxVeltapTouchFrameBuilder &setTimestamp(qint64 timestamp);
    huxVeltapTouchFrameBuilder &addFinger(const QVeltapTouchData::Finger &finger);
    QVeltapTouchData build() const;

private:
    int m_width;
    int m_height;
    QVeltapTouchData m_frame;
};
