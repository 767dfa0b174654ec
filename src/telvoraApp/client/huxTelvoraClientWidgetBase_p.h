#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxTelvoraClientWidgetBase.h"

#include "huxInputToPictureMeter.h"

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

class QLabel;
class QTimer;

class huxTelvoraClientWidgetBasePrivate
{
    Q_DECLARE_PUBLIC(huxTelvoraClientWidgetBase)
public:
    //! Frame times kept for the frame rate.
    static constexpr int MaxFrameTimes = 200;

    explicit huxTelvoraClientWidgetBasePrivate(huxTelvoraClientWidgetBase *q);

    // The session's id in the title; a joined session's title says too that
    // the window keeps the shared session's size, which a resize springs back to.
    void updateSessionTitle();

    huxTelvoraClientWidgetBase *q_ptr;
    huxTelvoraClientWidgetBase::ViewMode viewMode = huxTelvoraClientWidgetBase::NewSession;
    QString sessionId; // shown in the title; empty: none yet
    bool updatePending = false;
    QPointer<QObject> watchedUpdateObject; // updateObject() when it is not the widget
    QSize lastWindowSize; // device pixels
    float latencyStat = 0.f;
    float decodeTimeStat = 0.f;
    float backlogStat = 0.f;
    float bandwidthStat = 0.f; // kbit/s
    QSize contentSize;
    bool followContentSizePending = false; // a joined window's resize to contentSize is queued
    double contentScale = 1.0;
    QRectF contentMapping;
    QElapsedTimer frameTimer;
    QList<qint64> frameTimes; // frameTimer's milliseconds at each render()
    // the session's totals: decoded pictures and received bytes
    qint64 decodedFrames = 0;
    qint64 firstDecodedFrameMs = -1; // frameTimer's milliseconds
    qint64 receivedBytes = 0;
    huxInputToPictureMeter inputToPicture; // on frameTimer's milliseconds
    QPoint lastPressPos;
    // The notice over the window, made with the first one; a child window.
    QLabel *notice = nullptr;
    QTimer *noticeTimer = nullptr;
};
