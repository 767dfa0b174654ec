#include "testPorts.h"

#include <QTcpServer>

quint16 unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

quint16 unusedPorts(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 first = unusedPort();
        if (!first || first > 65535 - count)
            continue;
        bool allFree = true;
        for (int offset = 0; offset < count && allFree; ++offset) {
            QTcpServer probe;
            allFree = probe.listen(QHostAddress::Any, quint16(first + offset));
        }
        if (allFree)
            return first;
    }
    return 0;
}
