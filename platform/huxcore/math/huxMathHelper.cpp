#include "huxMathHelper.h"

#include <QtGlobal>
#include <cmath>

namespace huxMathHelper {

QVector3D direction(const QVector3D &from, const QVector3D &to)
{
    // QVector3D::normalized() gives the null vector for a null difference
    return (to - from).normalized();
}

double angle(const QVector3D &a1, const QVector3D &a2, const QVector3D &b1, const QVector3D &b2)
{
    return QVector3D::dotProduct(direction(a1, a2), direction(b1, b2));
}

bool areColinear(const QVector3D &a, const QVector3D &b, const QVector3D &c, double tolerance)
{
    const QVector3D first = direction(a, b);
    const QVector3D second = direction(b, c);
    if (first.isNull() || second.isNull())
        return false;
    return QVector3D::dotProduct(first, second) >= tolerance;
}

bool areCoplanar(const QVector3D &u, const QVector3D &v, const QVector3D &w, double tolerance)
{
    const double volume = QVector3D::dotProduct(
        u.normalized(), QVector3D::crossProduct(v.normalized(), w.normalized()));
    return std::abs(volume) <= tolerance;
}

double clamp(double value, double min, double max)
{
    return qBound(min, value, max);
}

} // namespace huxMathHelper
