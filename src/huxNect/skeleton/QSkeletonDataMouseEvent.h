#pragma once

#include "huxNect_export.h"

#include <QEvent>

class QMouseEvent;

/*!
 * Wraps a synthesized mouse event that the skeleton data controller sends to
 * the widget under the user's hand (event type 1001); receiving widgets
 * unwrap it with mouseEvent().
 */
class HUXNECT_EXPORT QSkeletonDataMouseEvent : public QEvent
{
public:
    static const QEvent::Type EventType;

    // with `owns`, the wrapped event is deleted together with this one
    QSkeletonDataMouseEvent(QMouseEvent *mouseEvent, bool owns);
    ~QSkeletonDataMouseEvent() override;

    QMouseEvent *mouseEvent() const;

private:
    Q_DISABLE_COPY(QSkeletonDataMouseEvent)
    QMouseEvent *m_mouseEvent;
    bool m_owns;
};
