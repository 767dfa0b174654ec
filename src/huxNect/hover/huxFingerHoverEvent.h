#pragma once

#include "huxNect_export.h"

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QScopedPointer>
#include <QVector3D>

/*!
 * Hover of fingers over the receiving widget: begins (2127), continues for
 * the same finger (2129) or ends (2128). Carries one FingerPoint per finger;
 * an end event carries the finger that left with default values otherwise.
 *
 * The three type numbers are fixed. The first construction in the process
 * registers them with Qt; when another part of the process holds one of them
 * already, that is logged once and events keep their fixed numbers. Events
 * may be constructed in any thread.
 */
class HUXNECT_EXPORT huxFingerHoverEvent : public QEvent
{
public:
    static const QEvent::Type FingerHoverBeginType;
    static const QEvent::Type FingerHoverEndType;
    static const QEvent::Type FingerHoverUpdateType;

    struct FingerPoint
    {
        int id = -1; // the finger's tracking id
        QVector3D position; // the tip in sensor space
        QPoint screenPosition;
        QPointF extraPoint; // for receivers; left at its default by the system
        double proximity = 0.0; // 0..1
        double extraValue = 0.0; // the finger's extra value, unchanged

        bool operator==(const FingerPoint &other) const;
        bool operator!=(const FingerPoint &other) const { return !(*this == other); }
    };

    explicit huxFingerHoverEvent(QEvent::Type type);
    ~huxFingerHoverEvent() override;

    const QList<FingerPoint> fingerPoints() const;
    void setFingerPoints(const QList<FingerPoint> &points);

private:
    Q_DISABLE_COPY(huxFingerHoverEvent)
    QScopedPointer<QList<FingerPoint>> m_fingerPoints;
};
