#include "huxD3D9Rect.h"

bool huxD3D9Rect::resolve(const RECT *rect, const QRect &bounds, QRect *resolved)
{
    if (!rect) {
        *resolved = bounds;
        return true;
    }
    if (rect->left >= rect->right || rect->top >= rect->bottom)
        return false;
    if (rect->left < bounds.left() || rect->top < bounds.top()
        || qint64(rect->right) > qint64(bounds.left()) + bounds.width()
        || qint64(rect->bottom) > qint64(bounds.top()) + bounds.height())
        return false;
    *resolved = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    return true;
}
