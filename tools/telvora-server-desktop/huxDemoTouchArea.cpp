#include "huxDemoTouchArea.h"

#include <QPainter>
#include <QTouchEvent>

huxDemoTouchArea::huxDemoTouchArea(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumSize(200, 120);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(230, 238, 245));
    setPalette(colours);
}

bool huxDemoTouchArea::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        m_fingers.clear();
        if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate) {
            for (const QTouchEvent::TouchPoint &point : touch->touchPoints()) {
                if (point.state() != Qt::TouchPointReleased)
                    m_fingers.append(point.pos());
            }
        }
        emit touchSummary(tr("%n finger(s) on the touch panel", nullptr, m_fingers.size()));
        update();
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void huxDemoTouchArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignTop | Qt::AlignLeft,
                     tr("Touch panel"));
    painter.setBrush(QColor(70, 130, 180));
    for (const QPointF &finger : qAsConst(m_fingers))
        painter.drawEllipse(finger, 12, 12);
}
