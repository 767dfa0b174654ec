#pragma once

#include <windows.h>

#include <QRect>

/*!
 * The rectangle rules of Direct3D 9: a null RECT means the whole surface; a
 * given one holds left <= x < right and top <= y < bottom, must not be empty
 * and must lie inside the surface.
 */
class huxD3D9Rect
{
public:
    // False when rect is empty or reaches outside bounds.
    static bool resolve(const RECT *rect, const QRect &bounds, QRect *resolved);
};
