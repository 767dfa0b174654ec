#include "huxInputRecorder.h"

huxInputRecorder::huxInputRecorder(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool huxInputRecorder::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        types << event->type();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        types << event->type();
        touches << static_cast<QTouchEvent *>(event)->touchPoints();
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}
