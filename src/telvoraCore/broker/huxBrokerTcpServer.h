#pragma once

#include "telvoraCore_export.h"

#include <QTcpServer>

/*!
 * The broker's listening server: a plain QTcpServer the broker owns.
 */
class TELVORACORE_EXPORT huxBrokerTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit huxBrokerTcpServer(QObject *parent = nullptr);
    ~huxBrokerTcpServer() override;
};
