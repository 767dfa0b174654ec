#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QScopedPointer>

class QAbstractVeltapTouchController;
class QVeltapTouchDataControllerPrivate;

/*!
 * The consumer side of finger-hover interaction: takes the frames of one
 * producer for one role, primary or secondary. This class holds the role and
 * the bound producer; the sensor logs report both.
 */
class HUXNECT_EXPORT QVeltapTouchDataController : public QObject
{
    Q_OBJECT
public:
    // the role of a controller (not the producer's sensor kind)
    enum ControllerType { Primary = 0, Secondary = 1 };
    Q_ENUM(ControllerType)

    // the frame source; not owned
    void setProducer(QAbstractVeltapTouchController *producer);
    QAbstractVeltapTouchController *producer() const;

    // only stores the role
    void setType(ControllerType type);
    ControllerType type() const;

protected:
    explicit QVeltapTouchDataController(ControllerType type = Primary);
    ~QVeltapTouchDataController() override;

private:
    Q_DISABLE_COPY(QVeltapTouchDataController)
    Q_DECLARE_PRIVATE(QVeltapTouchDataController)
    QScopedPointer<QVeltapTouchDataControllerPrivate> d_ptr;
};
