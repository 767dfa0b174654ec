#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QBackingStore;
class QImage;

/*!
 * Shows presented pictures in a widget's native window through a backing
 * store of its own on the widget's QWindow, the way a Direct3D swap chain
 * draws into a window past the toolkit's painting: a widget that paints on
 * screen (Qt::WA_PaintOnScreen) gets its picture this way, and a grab of its
 * window shows it. A picture of the window's size in device pixels is shown
 * pixel for pixel, at any device pixel ratio; one of another size is scaled
 * to the window.
 * GUI thread only.
 */
class huxD3D9Presenter
{
public:
    explicit huxD3D9Presenter(QWidget *widget);
    ~huxD3D9Presenter();

    // The widget still exists.
    bool isValid() const { return !m_widget.isNull(); }
    // False (logged) when the widget is gone or has no native window.
    bool present(const QImage &picture);

private:
    QPointer<QWidget> m_widget;
    std::unique_ptr<QBackingStore> m_store;
};
