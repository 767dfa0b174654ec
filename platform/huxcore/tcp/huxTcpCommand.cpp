#include "huxTcpCommand.h"

#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTcpCommandClientToBrokerHandshake.h"

#include <QDebug>

huxTcpCommand::huxTcpCommand(int commandType, const QJsonObject &fields)
    : m_commandType(commandType)
    , m_fields(fields)
{ }

bool huxTcpCommand::isValid() const
{
    switch (m_commandType) {
    case ClientToBrokerHandshake:
        return huxTcpCommandClientToBrokerHandshake::hasValidFields(m_fields);
    case BrokerToClientHandshake:
        return huxTcpCommandBrokerToClientHandshake::hasValidFields(m_fields);
    default:
        return false;
    }
}

bool huxTcpCommand::operator==(const huxTcpCommand &other) const
{
    return m_commandType == other.m_commandType && m_fields == other.m_fields;
}

QDebug operator<<(QDebug debug, const huxTcpCommand &command)
{
    QDebugStateSaver saver(debug);
    // field values may carry patient, study or series identifiers: log names only
    debug.nospace().noquote() << "huxTcpCommand(" << command.commandType() << ", fields: "
                              << command.fields().keys().join(QLatin1Char(',')) << ')';
    return debug;
}
