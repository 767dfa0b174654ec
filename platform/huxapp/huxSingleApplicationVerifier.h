#pragma once

#include "huxapp_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QStringList>

class huxSingleApplicationVerifierPrivate;

/*!
 * Keeps a program to one running instance per user.
 *
 * The first instance listens on a local socket that only its own user can
 * reach: the socket lies in the user's runtime folder (XDG_RUNTIME_DIR, or
 * huxStorage::runtimeDirectory()'s private fallback folder) and is created with
 * QLocalServer::UserAccessOption; both ends also check that the peer runs
 * under the same user id. A later instance connects, hands over its command
 * line, waits until the first one has taken it, and then finds
 * anotherInstanceExists() true; the first instance emits showUp() and
 * argumentsAcquired().
 *
 * The check runs in the constructor, under a lock file, so that two
 * instances started at once cannot both become the first. A socket left
 * behind by an instance that crashed is replaced.
 *
 * GUI thread; the first instance's signals arrive through its event loop.
 */
class HUXAPP_EXPORT huxSingleApplicationVerifier : public QObject
{
    Q_OBJECT
public:
    /*!
     * skipCheck: every instance runs and none is told of another (the
     * framework's no-app-check option). quiet: a later instance hands over
     * without logging. raiseOnly: a later instance only asks the first one to
     * show up and keeps its command line to itself. name: the key instances
     * meet under; empty: the organisation and application names.
     */
    huxSingleApplicationVerifier(bool skipCheck, bool quiet, bool raiseOnly, const QString &name,
                                 QObject *parent = nullptr);
    ~huxSingleApplicationVerifier() override;

    //! True in a later instance, after it handed over; it should end now.
    bool anotherInstanceExists() const;
    //! The local socket the first instance listens on; empty with skipCheck.
    QString serverName() const;

signals:
    //! A later instance started: the user wants to see this one.
    void showUp();
    //! The command line of a later instance (the first argument is its program).
    void argumentsAcquired(const QStringList &arguments);

private:
    Q_DECLARE_PRIVATE(huxSingleApplicationVerifier)
    QScopedPointer<huxSingleApplicationVerifierPrivate> d_ptr;
};
