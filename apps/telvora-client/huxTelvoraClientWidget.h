#pragma once

#include "huxTelvoraClientWidgetBase.h"

#include <QScopedPointer>

class QSurfaceFormat;
struct huxSharedClientTexture;
class huxTelvoraClientGLWidget;
class huxTelvoraClientWidgetPrivate;

/*!
 * The OpenGL session window: one huxTelvoraClientGLWidget child filling it
 * draws the newest decoded picture from the shared client texture, and, on
 * Ctrl+F2, the statistics box. Input, window placement and statistics are
 * the base's.
 *
 * GUI thread only.
 */
class huxTelvoraClientWidget : public huxTelvoraClientWidgetBase
{
    Q_OBJECT
public:
    explicit huxTelvoraClientWidget(QWidget *parent = nullptr);
    ~huxTelvoraClientWidget() override;

    //! For the OpenGL child; call before the widget is first shown.
    void setFormat(const QSurfaceFormat &format);
    //! The record the decoder renders into; not owned, must outlive the widget.
    void setSharedTexture(huxSharedClientTexture *texture);

    bool isShowingStatistics() const;
    //! The text of the statistics box.
    using huxTelvoraClientWidgetBase::statisticsString;

public slots:
    //! Asks the OpenGL child for a repaint.
    void customRender() override;
    void toggleStatistics() override;

protected:
    //! The OpenGL child: update requests go to it.
    QObject *updateObject() override;

private:
    friend class huxTelvoraClientGLWidget; // reports the content size, first frame, pictures shown

    Q_DECLARE_PRIVATE(huxTelvoraClientWidget)
    QScopedPointer<huxTelvoraClientWidgetPrivate> d_ptr;
};
