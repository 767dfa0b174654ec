#include "d3d9ViewTestSupport.h"

#include "huxSharedImageBuffer.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <limits>

namespace d3d9ViewTest {

QImage testPicture(const QSize &size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 200, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 67 + 180) % 360, 255, 90));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 30));
    painter.drawEllipse(
        QRect(size.width() / 8 + seed * 5, size.height() / 6, size.width() / 3, size.height() / 2));
    painter.setBrush(QColor(20, 40, 200));
    painter.drawRect(
        QRect(size.width() / 2, size.height() / 2 - seed * 3, size.width() / 4, size.height() / 3));
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignBottom | Qt::AlignRight,
                     QStringLiteral("picture %1").arg(seed));
    return picture;
}

pictureFeed::pictureFeed(huxSharedImageBuffer &buffer)
    : m_handOver(&buffer)
{ }

bool pictureFeed::handOver(const QImage &picture, const QSize &windowSize)
{
    // 0xAARRGGBB pixels are B, G, R, A bytes in memory on a little-endian machine
    const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
    const int rowBytes = bgra.width() * 4;
    unsigned char *pixels = m_handOver.prepare(bgra.size());
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(pixels + y * rowBytes, bgra.constScanLine(y), size_t(rowBytes));
    return m_handOver.handOver(windowSize, ++m_frameId);
}

} // namespace d3d9ViewTest
