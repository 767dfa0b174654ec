#include "huxVeltapTouchFrameBuilder.h"

huxVeltapTouchFrameBuilder::huxVeltapTouchFrameBuilder(int width, int height)
    : m_width(width)
    , m_height(height)
{
    QVeltapTouchData::FullDepth depth;
    depth.width = width;
    depth.height = height;
    depth.points.fill(0, width * height * 3);
    m_frame.setDepth(depth);
}

QImage huxVeltapTouchFrameBuilder::mask(const QRect &area) const
{
    QImage image(m_width, m_height, QImage::Format_Indexed8);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    image.fill(0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            image.setPixel(x, y, 1);
    }
    return image;
}

QVeltapTouchData::Finger huxVeltapTouchFrameBuilder::finger(int id, const QRect &blob,
                                                            const QRect &tip) const
{
    QVeltapTouchData::Finger finger;
    finger.id = id;
    finger.blobMask = mask(blob);
    finger.fingerMask = mask(tip);
    finger.fingerTip = QVector3D(tip.center().x(), tip.center().y(), 100);
    return finger;
}

QVeltapTouchData::Finger huxVeltapTouchFrameBuilder::hoverFinger(int id, const QVector3D &tip,
                                                                 QVeltapTouchData::HandPose pose)
{
    QVeltapTouchData::Finger finger;
    finger.id = id;
    finger.fingerTip = tip;
    finger.handPose = pose;
    return finger;
}

huxVeltapTouchFrameBuilder &huxVeltapTouchFrameBuilder::setTimestamp(qint64 timestamp)
{
    m_frame.setTimestamp(timestamp);
    return *this;
}

huxVeltapTouchFrameBuilder &
huxVeltapTouchFrameBuilder::addFinger(const QVeltapTouchData::Finger &finger)
{
    m_frame.appendFingerData(finger);
    return *this;
}

QVeltapTouchData huxVeltapTouchFrameBuilder::build() const
{
    return m_frame;
}
