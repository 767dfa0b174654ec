#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QList>
#include <QSet>

/*!
 * Which places of the broker its connections hold, by connection id.
 *
 * A connection that has not sent its handshake yet waits in a place of its
 * own: at most maxAwaitingHandshake of them, apart from the maxServed places
 * of the clients past their handshake. So idle connections never take the
 * place of a client being served, from however many addresses they come.
 * When every handshake place is taken, a new connection takes the place of
 * the one that has waited longest (makeRoomForConnection()): a client sends
 * its handshake right after it connected, so it is that one only when
 * maxAwaitingHandshake connections come within the time its handshake takes.
 *
 * A handshake that comes while every served place is taken waits for one, in
 * the order the handshakes came (takeServedPlace(), nextServedHandshake()).
 *
 * A client that has its answer gives its served place up at once
 * (answered()): it only has to read the answer and close, and one that keeps
 * its connection open instead must not hold a place another client needs.
 * Answered connections wait for their close in maxAwaitingHandshake places
 * of their own, the one answered longest ago closed when they are all taken.
 *
 * Lives in the broker's thread.
 */
class TELVORACORE_TEST_EXPORT huxBrokerConnectionPlaces
{
public:
    huxBrokerConnectionPlaces(int maxServed, int maxAwaitingHandshake);

    //! Clients past their handshake: served, or waiting for a served place.
    //! The broker takes no new connection while they fill maxServed.
    int clientsPastHandshake() const;
    int awaitingHandshake() const { return int(m_awaitingHandshake.size()); }
    int handshakesWaitingForPlace() const { return int(m_waitingForPlace.size()); }

    /*!
     * Before a new connection is added: when every handshake place is taken,
     * gives up the place of the connection that has waited longest for its
     * handshake and returns its id, for the caller to close; -1 otherwise.
     * Warns once per run of such closings, and says when it ended.
     */
    int makeRoomForConnection();
    //! A new connection, waiting for its handshake.
    void addAwaitingHandshake(int id);
    //! The connection's handshake came: true when it is served now (also
    //! when it was served already); false when it waits for a served place.
    bool takeServedPlace(int id);
    //! The handshake that has waited longest for a served place, now served,
    //! when a place is free; -1 when none waits or no place is free.
    int nextServedHandshake();
    /*!
     * The connection's client has its answer: its served place is free.
     * When every place of the answered connections is taken, gives up the
     * one answered longest ago and returns its id, for the caller to close;
     * -1 otherwise.
     */
    int answered(int id);
    //! The connection ended, whatever place it held.
    void remove(int id);

private:
    const int m_maxServed;
    const int m_maxAwaitingHandshake;
    QList<int> m_awaitingHandshake; // oldest first
    QList<int> m_answered; // oldest first
    QList<int> m_waitingForPlace; // oldest first
    QSet<int> m_served;
    int m_closedForRoom = 0; // since a connection last found room without that
};
