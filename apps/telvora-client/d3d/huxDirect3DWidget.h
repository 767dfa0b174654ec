#pragma once

#include "huxTelvoraClientWidgetBase.h"

#include <QScopedPointer>

struct huxSharedImageBuffer;
class huxDirect3DWidgetPrivate;

/*!
 * The Direct3D 9 session window. It draws the newest decoded picture, which
 * the decoder thread copies as BGRA pixels into a huxSharedImageBuffer,
 * with Direct3D 9 straight into its native window: the picture goes into an
 * offscreen surface, its served window is copied at the base's content
 * scale into a render-target texture as big as the back buffer, from the
 * top-left corner as the OpenGL view draws it (black where it does not
 * reach), and that texture is drawn as a quad over the back buffer and
 * presented.
 *
 * The device is made on the first render, made anew when the client size
 * changes or the device needs a reset, and released when the window is
 * hidden or minimised and when the widget is destroyed. Input, placement
 * and statistics are the base's; this view has no statistics box.
 *
 * GUI thread only; the picture record is read under its mutex.
 */
class huxDirect3DWidget : public huxTelvoraClientWidgetBase
{
    Q_OBJECT
public:
    explicit huxDirect3DWidget(QWidget *parent = nullptr);
    ~huxDirect3DWidget() override;

    // the statistics text, for the program's summary at exit
    using huxTelvoraClientWidgetBase::statisticsString;

    //! The record the decoder copies into; not owned, must outlive the widget.
    void setSharedImageBuffer(huxSharedImageBuffer *buffer);

    //! Creates the Direct3D object, the device, the texture, the quad and the
    //! transforms for the window's client size; false (logged) on failure.
    bool initialize();

    //! Only Direct3D paints this widget's window.
    QPaintEngine *paintEngine() const override;

public slots:
    //! Takes the newest picture from the record, draws and presents it.
    void customRender() override;
    //! Does nothing: this view has no statistics box.
    void toggleStatistics() override;

protected slots:
    //! An invisible window releases every Direct3D resource.
    void onVisibilityChanged(bool vis);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    Q_DECLARE_PRIVATE(huxDirect3DWidget)
    QScopedPointer<huxDirect3DWidgetPrivate> d_ptr;
};
