#include "QSkeletonDataPoint.h"

#include <QDebug>
#include <QtMath>

QSkeletonDataPoint::QSkeletonDataPoint() = default;

QSkeletonDataPoint::QSkeletonDataPoint(const QSkeletonDataPoint &other)
    : QObject()
{
    *this = other;
}

QSkeletonDataPoint::QSkeletonDataPoint(const QPointF &pos, const QPointF &lastPos,
                                       const QPointF &firstPos, const QVector3D &vec,
                                       const QVector3D &lastVec, const QVector3D &firstVec,
                                       double confidence, double lastConfidence,
                                       double firstConfidence)
    : m_pos(pos)
    , m_lastPos(lastPos)
    , m_firstPos(firstPos)
    , m_vec(vec)
    , m_lastVec(lastVec)
    , m_firstVec(firstVec)
    , m_confidence(confidence)
    , m_lastConfidence(lastConfidence)
    , m_firstConfidence(firstConfidence)
{ }

QSkeletonDataPoint &QSkeletonDataPoint::operator=(const QSkeletonDataPoint &other)
{
    m_pos = other.m_pos;
    m_lastPos = other.m_lastPos;
    m_firstPos = other.m_firstPos;
    m_vec = other.m_vec;
    m_lastVec = other.m_lastVec;
    m_firstVec = other.m_firstVec;
    m_confidence = other.m_confidence;
    m_lastConfidence = other.m_lastConfidence;
    m_firstConfidence = other.m_firstConfidence;
    return *this;
}

QSkeletonDataPoint::~QSkeletonDataPoint() = default;

QPointF QSkeletonDataPoint::pos(PositionType type) const
{
    return type == Last ? m_lastPos : type == First ? m_firstPos : m_pos;
}

QVector3D QSkeletonDataPoint::vec(PositionType type) const
{
    return type == Last ? m_lastVec : type == First ? m_firstVec : m_vec;
}

double QSkeletonDataPoint::confidence(PositionType type) const
{
    return type == Last ? m_lastConfidence : type == First ? m_firstConfidence : m_confidence;
}

bool QSkeletonDataPoint::isNull() const
{
    return m_pos.isNull() && m_lastPos.isNull() && m_firstPos.isNull() && m_vec.isNull()
        && m_lastVec.isNull() && m_firstVec.isNull();
}

namespace {
bool nearlyEqual(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) <= 1e-12 && qAbs(a.y() - b.y()) <= 1e-12;
}

double mean(double a, double b)
{
    return (a + b) * 0.5;
}
} // namespace

bool operator==(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b)
{
    return nearlyEqual(a.pos(), b.pos()) && nearlyEqual(a.lastPos(), b.lastPos())
        && nearlyEqual(a.firstPos(), b.firstPos()) && a.vec() == b.vec()
        && a.lastVec() == b.lastVec() && a.firstVec() == b.firstVec()
        && a.confidence() == b.confidence() && a.lastConfidence() == b.lastConfidence()
        && a.firstConfidence() == b.firstConfidence();
}

bool operator!=(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b)
{
    return !(a == b);
}

QSkeletonDataPoint operator*(const QSkeletonDataPoint &point, double factor)
{
    const float vectorFactor = float(factor);
    return QSkeletonDataPoint(point.pos() * factor, point.lastPos() * factor,
                              point.firstPos() * factor, point.vec() * vectorFactor,
                              point.lastVec() * vectorFactor, point.firstVec() * vectorFactor,
                              point.confidence(), point.lastConfidence(), point.firstConfidence());
}

QSkeletonDataPoint operator+(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b)
{
    return QSkeletonDataPoint(
        a.pos() + b.pos(), a.lastPos() + b.lastPos(), a.firstPos() + b.firstPos(),
        a.vec() + b.vec(), a.lastVec() + b.lastVec(), a.firstVec() + b.firstVec(),
        mean(a.confidence(), b.confidence()), mean(a.lastConfidence(), b.lastConfidence()),
        mean(a.firstConfidence(), b.firstConfidence()));
}

QSkeletonDataPoint operator-(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b)
{
    return QSkeletonDataPoint(
        a.pos() - b.pos(), a.lastPos() - b.lastPos(), a.firstPos() - b.firstPos(),
        a.vec() - b.vec(), a.lastVec() - b.lastVec(), a.firstVec() - b.firstVec(),
        mean(a.confidence(), b.confidence()), mean(a.lastConfidence(), b.lastConfidence()),
        mean(a.firstConfidence(), b.firstConfidence()));
}

QDebug operator<<(QDebug debug, const QSkeletonDataPoint &point)
{
    debug.nospace() << "(Current: " << point.pos() << ", Last: " << point.lastPos()
                    << ", First: " << point.firstPos() << ")\n"
                    << "(Current: " << point.vec() << ", Last: " << point.lastVec()
                    << ", First: " << point.firstVec() << ")\n";
    debug.setAutoInsertSpaces(true);
    return debug;
}

QDebug operator<<(QDebug debug, const QSkeletonDataPoint *point)
{
    if (!point) {
        debug.nospace() << "NULL QSkeletonDataPoint";
        debug.setAutoInsertSpaces(true);
        return debug;
    }
    debug.nospace() << "(Current:" << point->pos() << ", Last:" << point->lastPos()
                    << ", First:" << point->firstPos() << ")"
                    << "(Current:" << point->vec() << ", Last: " << point->lastVec()
                    << ", First: " << point->firstVec() << ")\n";
    debug.setAutoInsertSpaces(true);
    return debug;
}
