#pragma once

#include "huxgui_export.h"

#include <QObject>

class huxSingletonAccess;

/*!
 * The application's cursor changes, in one place: the host sets, changes and
 * restores its override cursor here, and whoever mirrors the cursor elsewhere
 * (the remote window server) listens to cursorChanged(). The numbers of both
 * enumerations travel over the network unchanged.
 *
 * Lives in the GUI thread.
 */
class HUXGUI_EXPORT huxCursorManager : public QObject
{
    Q_OBJECT
public:
    enum CursorType {
        ArrowCursor = 0,
        ForbiddenCursor = 1,
        PanCursor = 2,
        HoverDragCursor = 3,
        HoverRotateCursor = 4,
        ZoomCursor = 5,
        WindowingCursor = 6,
        MeasureCursor = 7,
        TextCursor = 8,
        PointCursor = 9,
        AngleCursor = 10,
        EllipseCursor = 11,
        BBoxCursor = 12,
        CircleCursor = 13,
        CobbAngleCursor = 14
    };
    Q_ENUM(CursorType)

    enum ActionType {
        SetCursor = 0,     // push a new override cursor
        ChangeCursor = 1,  // replace the top override cursor
        RestoreCursor = 2  // pop the top override cursor
    };
    Q_ENUM(ActionType)

    static huxCursorManager *instance();

    // The Qt cursor shown for a cursor type in this process.
    static QCursor cursorFor(CursorType type);

public slots:
    void setCursor(huxCursorManager::CursorType type);
    void changeCursor(huxCursorManager::CursorType type);
    void restoreCursor();

signals:
    void cursorChanged(int cursorType, int action);

private:
    friend class huxSingletonAccess;
    huxCursorManager();
    void apply(CursorType type, ActionType action);
};
