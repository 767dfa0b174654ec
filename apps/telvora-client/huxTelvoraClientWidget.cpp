#include "huxTelvoraClientWidget.h"
#include "huxTelvoraClientWidget_p.h"

#include <QGridLayout>

huxTelvoraClientWidget::huxTelvoraClientWidget(QWidget *parent)
    : huxTelvoraClientWidgetBase(parent)
    , d_ptr(new huxTelvoraClientWidgetPrivate)
{
    Q_D(huxTelvoraClientWidget);
    d->glWidget = new huxTelvoraClientGLWidget(this);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->glWidget, 0, 0, 1, 1);
}

huxTelvoraClientWidget::~huxTelvoraClientWidget() = default;

void huxTelvoraClientWidget::setFormat(const QSurfaceFormat &format)
{
    Q_D(huxTelvoraClientWidget);
    d->glWidget->setFormat(format);
}

void huxTelvoraClientWidget::setSharedTexture(huxSharedClientTexture *texture)
{
    Q_D(huxTelvoraClientWidget);
    d->glWidget->setSharedTexture(texture);
}

bool huxTelvoraClientWidget::isShowingStatistics() const
{
    Q_D(const huxTelvoraClientWidget);
    return d->showStatistics;
}

void huxTelvoraClientWidget::customRender()
{
    Q_D(huxTelvoraClientWidget);
    if (d->glWidget)
        d->glWidget->update();
}

void huxTelvoraClientWidget::toggleStatistics()
{
    Q_D(huxTelvoraClientWidget);
    d->showStatistics = !d->showStatistics;
    // the box comes or goes at once, not with the next picture
    if (d->glWidget)
        d->glWidget->update();
}

QObject *huxTelvoraClientWidget::updateObject()
{
    Q_D(huxTelvoraClientWidget);
    return d->glWidget;
}
