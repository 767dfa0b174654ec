#pragma once

#include "huxcore_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QUrl>

class huxUpdateCheckerPrivate;

/*!
 * Asks the update server whether a newer version of the program exists.
 *
 * The server is asked over HTTP(S) for "<applicationName>.json" in the folder
 * that serverAddress names (the address is taken as a folder even without a
 * trailing slash). The answer is a JSON object:
 *
 *     { "version": "1.2.0.0", "url": "https://updates.example/telvora-1.2.msi" }
 *
 * When "version" is newer than QCoreApplication::applicationVersion() and
 * "url" is an http or https address, updateAvailable() is emitted.
 *
 * A server that cannot be reached, does not answer within ten seconds or
 * answers with anything else is no error: the check ends quietly (debug
 * message). checkFinished() follows every checkForUpdate() exactly once,
 * after updateAvailable() when there is an update. An empty or invalid
 * address asks nothing.
 *
 * Lives in the thread that created it; the answer arrives through its event loop.
 */
class HUXCORE_EXPORT huxUpdateChecker : public QObject
{
    Q_OBJECT
public:
    explicit huxUpdateChecker(const QUrl &serverAddress, QObject *parent = nullptr);
    ~huxUpdateChecker() override;

    //! The name the server knows the program by; the application name until set.
    void setApplicationName(const QString &name);
    QString applicationName() const;

    //! The address of the answer that checkForUpdate() asks for; invalid without a server.
    QUrl requestUrl() const;

signals:
    void updateAvailable(const QString &version, const QString &url);
    void checkFinished();

public slots:
    void checkForUpdate();

private:
    Q_DECLARE_PRIVATE(huxUpdateChecker)
    QScopedPointer<huxUpdateCheckerPrivate> d_ptr;
};
