#include "huxD3D9Presenter.h"

#include "huxd3d9Logging.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QWindow>

huxD3D9Presenter::huxD3D9Presenter(QWidget *widget)
    : m_widget(widget)
{ }

huxD3D9Presenter::~huxD3D9Presenter() = default;

bool huxD3D9Presenter::present(const QImage &picture)
{
    QWindow *window = m_widget ? m_widget->windowHandle() : nullptr;
    if (!window) {
        qCWarning(lcHuxD3D9) << "The device window is gone";
        return false;
    }
    // a widget can get a new native window (re-parenting, destroy()); the
    // store belongs to the one it was made for
    if (!m_store || m_store->window() != window)
        m_store = std::make_unique<QBackingStore>(window);
    const QRect area(QPoint(0, 0), window->size());
    if (m_store->size() != area.size())
        m_store->resize(area.size());

    m_store->beginPaint(area);
    QPainter painter(m_store->paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A back buffer of the window's size in device pixels (the client
    // rectangle rounds as this does) goes on pixel for pixel: scaled into
    // the logical area at a fractional ratio it would be resampled by the
    // fraction of a pixel the rounding left, and blurred.
    const qreal ratio = window->devicePixelRatio();
    if (picture.size() == area.size() * ratio) {
        QImage devicePicture = picture;
        devicePicture.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), devicePicture);
    } else {
        painter.drawImage(area, picture);
    }
    painter.end();
    m_store->endPaint();
    // a window that is not exposed shows nothing; its next expose paints
    // the widget again, and that presents again
    if (window->isExposed())
        m_store->flush(area);
    return true;
}
