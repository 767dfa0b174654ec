#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>

/*!
 * The admission secrets a session server takes, each for one client's pair
 * of connections (one input, one video).
 *
 * The first connection that presents a secret binds it to its client's UUID;
 * the secret then admits one more connection of that client, of the other
 * stream type, and is spent. A secret nobody presented for UnusedLifetimeMs,
 * or whose second connection did not come within that time of the first,
 * is forgotten. Secrets are compared in constant time. Each secret may
 * carry the user name the broker let its client in with.
 *
 * Every function may be called from any thread.
 */
class huxAdmissionList
{
public:
    static constexpr int UnusedLifetimeMs = 60000;

    explicit huxAdmissionList(int unusedLifetimeMs = UnusedLifetimeMs);

    //! Takes a secret; one that is not well formed is ignored (false).
    bool admit(const QByteArray &secret, const QString &userName = QString());

    /*!
     * Whether the connection of client and streamType may pass with the
     * secret it presented; true uses the secret up for that stream, and
     * gives the secret's user name in *userName when asked.
     */
    bool claim(const QByteArray &presented, const QUuid &client, int streamType,
               QString *userName = nullptr);

    //! Secrets that may still admit a connection.
    int count() const;

private:
    struct Entry
    {
        QByteArray secret;
        QString userName;
        QUuid client; // null until the first connection came
        int claimedStreams = 0; // a bit per stream type
        QDeadlineTimer expiry;
    };

    void forgetExpired();

    const int m_unusedLifetimeMs;
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};
