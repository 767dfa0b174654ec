#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QPointF>
#include <QVector3D>

class QDebug;

/*!
 * One tracked joint: its 2-D position in the sensor image (normalised to
 * 0..1), its 3-D position in sensor space (z is the distance from the sensor,
 * y grows upward) and its tracking confidence (1.0 is fully tracked), each
 * for the current frame, the previous frame and the frame in which the joint
 * was first reported. The producer fills the previous and first values.
 *
 * A value class: copying copies every field into a new parentless object.
 * The default point has every field zero.
 */
class HUXNECT_EXPORT QSkeletonDataPoint : public QObject
{
    Q_OBJECT
public:
    enum PositionType : int { Current = 0, Last = 1, First = 2 };

    QSkeletonDataPoint();
    QSkeletonDataPoint(const QSkeletonDataPoint &other);
    QSkeletonDataPoint(const QPointF &pos, const QPointF &lastPos, const QPointF &firstPos,
                       const QVector3D &vec, const QVector3D &lastVec, const QVector3D &firstVec,
                       double confidence, double lastConfidence, double firstConfidence);
    QSkeletonDataPoint &operator=(const QSkeletonDataPoint &other);
    ~QSkeletonDataPoint() override;

    QPointF pos() const { return m_pos; }
    QPointF lastPos() const { return m_lastPos; }
    QPointF firstPos() const { return m_firstPos; }
    QVector3D vec() const { return m_vec; }
    QVector3D lastVec() const { return m_lastVec; }
    QVector3D firstVec() const { return m_firstVec; }
    double confidence() const { return m_confidence; }
    double lastConfidence() const { return m_lastConfidence; }
    double firstConfidence() const { return m_firstConfidence; }

    // Last and First select those values, any other type the current one
    QPointF pos(PositionType type) const;
    QVector3D vec(PositionType type) const;
    double confidence(PositionType type) const;

    void setPos(const QPointF &pos) { m_pos = pos; }
    void setLastPos(const QPointF &pos) { m_lastPos = pos; }
    void setFirstPos(const QPointF &pos) { m_firstPos = pos; }
    void setVec(const QVector3D &vec) { m_vec = vec; }
    void setLastVec(const QVector3D &vec) { m_lastVec = vec; }
    void setFirstVec(const QVector3D &vec) { m_firstVec = vec; }
    void setConfidence(double confidence) { m_confidence = confidence; }
    void setLastConfidence(double confidence) { m_lastConfidence = confidence; }
    void setFirstConfidence(double confidence) { m_firstConfidence = confidence; }

    // every position and vector is exactly zero; confidences are not looked at
    bool isNull() const;

private:
    QPointF m_pos;
    QPointF m_lastPos;
    QPointF m_firstPos;
    QVector3D m_vec;
    QVector3D m_lastVec;
    QVector3D m_firstVec;
    double m_confidence = 0.0;
    double m_lastConfidence = 0.0;
    double m_firstConfidence = 0.0;
};

// Positions compare within 1e-12 per coordinate, vectors and confidences exactly.
HUXNECT_EXPORT bool operator==(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b);
HUXNECT_EXPORT bool operator!=(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b);
// Positions and vectors scaled; confidences unchanged.
HUXNECT_EXPORT QSkeletonDataPoint operator*(const QSkeletonDataPoint &point, double factor);
// Positions and vectors added or subtracted per component (current with
// current, last with last, first with first); each confidence becomes the
// mean of the two operands' values, for the sum and the difference alike.
HUXNECT_EXPORT QSkeletonDataPoint operator+(const QSkeletonDataPoint &a,
                                            const QSkeletonDataPoint &b);
HUXNECT_EXPORT QSkeletonDataPoint operator-(const QSkeletonDataPoint &a,
                                            const QSkeletonDataPoint &b);

HUXNECT_EXPORT QDebug operator<<(QDebug debug, const QSkeletonDataPoint &point);
HUXNECT_EXPORT QDebug operator<<(QDebug debug, const QSkeletonDataPoint *point);
