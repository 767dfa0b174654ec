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
 * It draws once per new picture: a picture the same as the one shown (the
 * record keeps its number then) is neither drawn nor presented, so that the
 * frames of an H.264 stream that refine a still picture without changing a
 * pixel keep the GUI thread free for input. A paint event (an expose, a
 * resize), a new device or a new scale draws the picture again. A picture
 * counts as shown once the window system has it.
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
    //! Takes the newest picture from the record, draws and presents it,
    //! unless the window shows that picture already.
    void customRender() override;
    //! Does nothing: this view has no statistics box.
    void toggleStatistics() override;

protected slots:
    //! An invisible window releases every Direct3D resource.
    void onVisibilityChanged(bool vis);

protected:
    void hideEvent(QHideEvent *event) override;
    //! The window's content must be drawn again, whether the picture is new or not.
    void paintEvent(QPaintEvent *event) override;
    //! Whether the record's picture number moved since the last render().
    bool hasNewPicture() override;

private:
    Q_DECLARE_PRIVATE(huxDirect3DWidget)
    QScopedPointer<huxDirect3DWidgetPrivate> d_ptr;
};
