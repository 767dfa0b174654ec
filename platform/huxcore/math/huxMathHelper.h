#pragma once

#include "huxcore_export.h"

#include <QVector3D>

/*!
 * Small vector geometry shared by the touchless code: directions between
 * points, the angle between two directions, colinearity and coplanarity
 * tests, and clamping.
 *
 * Every direction is a unit vector; where a direction cannot be formed (the
 * two points coincide) it is the null vector, and the tests that need it
 * answer false.
 */
namespace huxMathHelper {

// The unit vector pointing from `from` to `to`; the null vector when they coincide.
HUXCORE_EXPORT QVector3D direction(const QVector3D &from, const QVector3D &to);

// The cosine of the angle between the directions a1->a2 and b1->b2: 1 when
// they point the same way, 0 when perpendicular, -1 when opposite; 0 when
// either direction cannot be formed.
HUXCORE_EXPORT double angle(const QVector3D &a1, const QVector3D &a2, const QVector3D &b1,
                            const QVector3D &b2);

// True when a, b and c lie on one line in that order, within `tolerance`: the
// cosine between the directions a->b and b->c is at least `tolerance` (1 asks
// for a straight line, 0.7 allows a bend of about 45 degrees). False when two
// of the points coincide.
HUXCORE_EXPORT bool areColinear(const QVector3D &a, const QVector3D &b, const QVector3D &c,
                                double tolerance);

// True when the three vectors lie in one plane within `tolerance`: the
// absolute scalar triple product of their unit vectors, which is 0 for
// coplanar vectors and 1 for three perpendicular ones, is at most
// `tolerance`. A null vector lies in every plane.
HUXCORE_EXPORT bool areCoplanar(const QVector3D &u, const QVector3D &v, const QVector3D &w,
                                double tolerance);

// `value` limited to the closed interval [min, max] (min <= max).
HUXCORE_EXPORT double clamp(double value, double min, double max);

} // namespace huxMathHelper
