#include "QSkeletonDataMouseEvent.h"

#include <QMouseEvent>

const QEvent::Type QSkeletonDataMouseEvent::EventType = QEvent::Type(1001);

QSkeletonDataMouseEvent::QSkeletonDataMouseEvent(QMouseEvent *mouseEvent, bool owns)
    : QEvent(EventType)
    , m_mouseEvent(mouseEvent)
    , m_owns(owns)
{ }

QSkeletonDataMouseEvent::~QSkeletonDataMouseEvent()
{
    if (m_owns)
        delete m_mouseEvent;
}

QMouseEvent *QSkeletonDataMouseEvent::mouseEvent() const
{
    return m_mouseEvent;
}
