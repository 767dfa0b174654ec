#pragma once

#include <QEvent>
#include <QList>
#include <QTouchEvent>
#include <QWidget>

/*!
 * A widget that takes every mouse and touch event it is sent and records
 * them: the event types in order and the points of each touch event.
 */
class huxInputRecorder : public QWidget
{
public:
    explicit huxInputRecorder(QWidget *parent = nullptr);

    QList<QEvent::Type> types;
    QList<QList<QTouchEvent::TouchPoint>> touches;
    int presses() const { return types.count(QEvent::MouseButtonPress); }
    int releases() const { return types.count(QEvent::MouseButtonRelease); }

protected:
    bool event(QEvent *event) override;
};
