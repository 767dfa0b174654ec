#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

/*!
 * A panel that takes touch input and draws the fingers currently on it, so a
 * remote touch or gesture shows in the served picture.
 */
class huxDemoTouchArea : public QWidget
{
    Q_OBJECT
public:
    explicit huxDemoTouchArea(QWidget *parent = nullptr);

signals:
    void touchSummary(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPointF> m_fingers;
};
