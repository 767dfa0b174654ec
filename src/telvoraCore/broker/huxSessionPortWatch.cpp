#include "huxSessionPortWatch.h"

#include <QTcpServer>

bool huxSessionPorts::isHeld(int port)
{
    // a probe on every address finds the port held whichever address the
    // session server listens on
    QTcpServer probe;
    return !probe.listen(QHostAddress::Any, quint16(port))
        && probe.serverError() == QAbstractSocket::AddressInUseError;
}

huxOrphanSessionWatch::huxOrphanSessionWatch(int intervalMs, QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &huxOrphanSessionWatch::check);
}

void huxOrphanSessionWatch::watch(const QUuid &sessionUuid, int port)
{
    m_ports.insert(sessionUuid, port);
    m_timer.start();
}

void huxOrphanSessionWatch::check()
{
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (huxSessionPorts::isHeld(it.value())) {
            ++it;
            continue;
        }
        const QUuid sessionUuid = it.key();
        const int port = it.value();
        it = m_ports.erase(it);
        emit serverGone(sessionUuid, port);
    }
    if (m_ports.isEmpty())
        m_timer.stop();
}
