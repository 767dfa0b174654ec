#include "huxDesktopWidget.h"

#include <QWidget>

void huxDesktopWidget::raiseWidget(QWidget *widget)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
