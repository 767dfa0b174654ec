#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class huxCDRomEjectorPrivate;

/*!
 * Ejects the medium of an optical or removable drive on Qt's global thread
 * pool, one eject at a time. ejectCompleted() reports the real outcome once
 * per accepted request, in the ejector's thread; a request made while an
 * eject runs is refused with a warning and gets no signal.
 */
class HUXDRIVE_EXPORT huxCDRomEjector : public QObject
{
    Q_OBJECT
public:
    explicit huxCDRomEjector(QObject *parent = nullptr);
    // waits for a running eject
    ~huxCDRomEjector() override;

    bool ejectIsActive() const;

public slots:
    // drive: a mount point or a device node. With blocking, returns once the
    // eject has finished; the signal still comes through the event loop.
    void requestEject(const QString &drive, bool blocking = false);

signals:
    void ejectCompleted(bool success);

protected slots:
    void onEjectCompleted();

private:
    Q_DECLARE_PRIVATE(huxCDRomEjector)
    QScopedPointer<huxCDRomEjectorPrivate> d_ptr;
};
