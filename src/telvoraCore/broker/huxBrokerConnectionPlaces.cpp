#include "huxBrokerConnectionPlaces.h"

#include "telvoraCoreLogging.h"

huxBrokerConnectionPlaces::huxBrokerConnectionPlaces(int maxServed, int maxAwaitingHandshake)
    : m_maxServed(maxServed)
    , m_maxAwaitingHandshake(maxAwaitingHandshake)
{ }

int huxBrokerConnectionPlaces::clientsPastHandshake() const
{
    return int(m_served.size() + m_waitingForPlace.size());
}

int huxBrokerConnectionPlaces::makeRoomForConnection()
{
    if (m_awaitingHandshake.size() < m_maxAwaitingHandshake) {
        if (m_closedForRoom > 0) {
            qCInfo(lcTelvoraCore).noquote()
                << QStringLiteral("Connections find room again; %1 were closed after waiting "
                                  "longest for their handshake")
                       .arg(m_closedForRoom);
            m_closedForRoom = 0;
        }
        return -1;
    }
    if (m_closedForRoom++ == 0)
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("%1 connections are waiting for their handshake; for each new "
                              "connection the one waiting longest is closed")
                   .arg(m_awaitingHandshake.size());
    return m_awaitingHandshake.takeFirst();
}

void huxBrokerConnectionPlaces::addAwaitingHandshake(int id)
{
    m_awaitingHandshake.append(id);
}

bool huxBrokerConnectionPlaces::takeServedPlace(int id)
{
    if (m_served.contains(id))
        return true;
    m_awaitingHandshake.removeOne(id);
    if (m_waitingForPlace.isEmpty() && m_served.size() < m_maxServed) {
        m_served.insert(id);
        return true;
    }
    if (!m_waitingForPlace.contains(id))
        m_waitingForPlace.append(id);
    return false;
}

int huxBrokerConnectionPlaces::nextServedHandshake()
{
    if (m_waitingForPlace.isEmpty() || m_served.size() >= m_maxServed)
        return -1;
    const int id = m_waitingForPlace.takeFirst();
    m_served.insert(id);
    return id;
}

int huxBrokerConnectionPlaces::answered(int id)
{
    m_waitingForPlace.removeOne(id);
    m_served.remove(id);
    if (m_answered.contains(id))
        return -1;
    m_answered.append(id);
    return m_answered.size() > m_maxAwaitingHandshake ? m_answered.takeFirst() : -1;
}

void huxBrokerConnectionPlaces::remove(int id)
{
    m_answered.removeOne(id);
    m_awaitingHandshake.removeOne(id);
    m_waitingForPlace.removeOne(id);
    m_served.remove(id);
}
