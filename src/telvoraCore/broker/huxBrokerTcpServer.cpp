#include "huxBrokerTcpServer.h"

huxBrokerTcpServer::huxBrokerTcpServer(QObject *parent)
    : QTcpServer(parent)
{ }

huxBrokerTcpServer::~huxBrokerTcpServer() = default;
