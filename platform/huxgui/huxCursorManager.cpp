#include "huxCursorManager.h"

#include "huxFactorySingleton.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// it sets the GUI's override cursor, and its receivers live in the GUI thread
huxFactorySingleton<huxCursorManager, huxSingleton::Thread::Application,
                    huxSingleton::Lifetime::Application>
    singleton;
} // namespace

huxCursorManager *huxCursorManager::instance()
{
    return singleton.instance();
}

huxCursorManager::huxCursorManager() = default;

QCursor huxCursorManager::cursorFor(CursorType type)
{
    switch (type) {
    case ForbiddenCursor:
        return QCursor(Qt::ForbiddenCursor);
    case PanCursor:
    case ZoomCursor:
    case WindowingCursor:
        return QCursor(Qt::ClosedHandCursor);
    case HoverDragCursor:
        return QCursor(Qt::OpenHandCursor);
    case HoverRotateCursor:
    case PointCursor:
    case AngleCursor:
    case EllipseCursor:
    case BBoxCursor:
    case CircleCursor:
    case CobbAngleCursor:
    case MeasureCursor:
        return QCursor(Qt::CrossCursor);
    case TextCursor:
        return QCursor(Qt::IBeamCursor);
    case ArrowCursor:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

void huxCursorManager::setCursor(CursorType type)
{
    apply(type, SetCursor);
}

void huxCursorManager::changeCursor(CursorType type)
{
    apply(type, ChangeCursor);
}

void huxCursorManager::restoreCursor()
{
    apply(ArrowCursor, RestoreCursor);
}

void huxCursorManager::apply(CursorType type, ActionType action)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        switch (action) {
        case SetCursor:
            QGuiApplication::setOverrideCursor(cursorFor(type));
            break;
        case ChangeCursor:
            QGuiApplication::changeOverrideCursor(cursorFor(type));
            break;
        case RestoreCursor:
            QGuiApplication::restoreOverrideCursor();
            break;
        }
    }
    emit cursorChanged(type, action);
}
