#include "huxCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

constexpr int CursorSize = 32;
constexpr int HotSpot = CursorSize / 2 - 1;
// the tool sign sits in the lower right quarter, clear of the cross-hair
const QRect SignArea(HotSpot + 4, HotSpot + 4, 11, 11);

// Strokes the path twice, white and wide below black and narrow, so that the
// cursor stays visible on dark and on light images.
void strokeOutlined(QPainter &painter, const QPainterPath &path)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

QCursor drawnCursor(const std::function<void(QPainterPath &)> &addSign)
{
    QPixmap pixmap(CursorSize, CursorSize);
    pixmap.fill(Qt::transparent);

    QPainterPath path;
    const int gap = 2;
    const int arm = 7;
    path.moveTo(HotSpot, HotSpot - gap - arm);
    path.lineTo(HotSpot, HotSpot - gap);
    path.moveTo(HotSpot, HotSpot + gap);
    path.lineTo(HotSpot, HotSpot + gap + arm);
    path.moveTo(HotSpot - gap - arm, HotSpot);
    path.lineTo(HotSpot - gap, HotSpot);
    path.moveTo(HotSpot + gap, HotSpot);
    path.lineTo(HotSpot + gap + arm, HotSpot);
    addSign(path);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeOutlined(painter, path);
    painter.end();
    return QCursor(pixmap, HotSpot, HotSpot);
}

} // namespace

namespace hux {
namespace cursors {

QCursor hoverDragCursor()
{
    return drawnCursor([](QPainterPath &path) {
        // four arrow heads: the image follows the pointer
        const QPointF c = QRectF(SignArea).center();
        const qreal r = SignArea.width() / 2.0;
        path.moveTo(c.x() - r, c.y());
        path.lineTo(c.x() + r, c.y());
        path.moveTo(c.x(), c.y() - r);
        path.lineTo(c.x(), c.y() + r);
        path.moveTo(c.x() + r - 3, c.y() - 3);
        path.lineTo(c.x() + r, c.y());
        path.lineTo(c.x() + r - 3, c.y() + 3);
        path.moveTo(c.x() - 3, c.y() + r - 3);
        path.lineTo(c.x(), c.y() + r);
        path.lineTo(c.x() + 3, c.y() + r - 3);
    });
}

QCursor hoverRotateCursor()
{
    return drawnCursor([](QPainterPath &path) {
        // an open circle with an arrow head at its end
        path.arcMoveTo(SignArea, 90);
        path.arcTo(SignArea, 90, 270);
        const QPointF end = path.currentPosition();
        path.moveTo(end + QPointF(-3, -3));
        path.lineTo(end);
        path.lineTo(end + QPointF(3, -3));
    });
}

QCursor measureCursor()
{
    return drawnCursor([](QPainterPath &path) {
        // a ruler with ticks
        path.moveTo(SignArea.bottomLeft());
        path.lineTo(SignArea.topRight());
        for (int tick = 1; tick <= 3; ++tick) {
            const QPointF at = QPointF(SignArea.bottomLeft())
                + QPointF(tick * SignArea.width() / 4.0, -tick * SignArea.height() / 4.0);
            path.moveTo(at);
            path.lineTo(at + QPointF(2, 2));
        }
    });
}

QCursor textCursor()
{
    return QCursor(Qt::IBeamCursor);
}

QCursor pointCursor()
{
    return drawnCursor(
        [](QPainterPath &path) { path.addEllipse(QRectF(SignArea.center(), QSizeF(3, 3))); });
}

QCursor angleCursor()
{
    return drawnCursor([](QPainterPath &path) {
        path.moveTo(SignArea.topRight());
        path.lineTo(SignArea.bottomLeft());
        path.lineTo(SignArea.bottomRight());
    });
}

QCursor ellipseCursor()
{
    return drawnCursor(
        [](QPainterPath &path) { path.addEllipse(QRectF(SignArea).adjusted(0, 2, 0, -2)); });
}

QCursor bboxCursor()
{
    return drawnCursor([](QPainterPath &path) { path.addRect(QRectF(SignArea)); });
}

QCursor circleCursor()
{
    return drawnCursor([](QPainterPath &path) { path.addEllipse(QRectF(SignArea)); });
}

QCursor cobbAngleCursor()
{
    return drawnCursor([](QPainterPath &path) {
        // two slanted lines that meet outside the sign: the Cobb angle
        path.moveTo(SignArea.topLeft());
        path.lineTo(SignArea.topRight() + QPoint(0, 3));
        path.moveTo(SignArea.bottomLeft());
        path.lineTo(SignArea.bottomRight() - QPoint(0, 3));
    });
}

} // namespace cursors
} // namespace hux
