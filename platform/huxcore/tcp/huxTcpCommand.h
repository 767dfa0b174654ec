#pragma once

#include "huxcore_export.h"

#include <QJsonObject>
#include <QMetaType>

class QDebug;

/*!
 * A command of the TCP command transport: a type and a set of named fields.
 *
 * Commands are plain values; the fields are JSON values (strings, numbers,
 * booleans, null, arrays and objects of those), never objects of arbitrary
 * types. The classes derived from huxTcpCommand give the fields of one type
 * names and C++ types; they add no data, so a received huxTcpCommand can be
 * read as any of them.
 *
 * A command is valid when its type is known and every field that type
 * requires is present with the right JSON type.
 */
class HUXCORE_EXPORT huxTcpCommand
{
public:
    enum CommandType {
        InvalidCommand = 0,
        ClientToBrokerHandshake = 30,
        BrokerToClientHandshake = 31,
    };

    huxTcpCommand() = default;
    huxTcpCommand(int commandType, const QJsonObject &fields);

    int commandType() const { return m_commandType; }
    QJsonObject fields() const { return m_fields; }
    bool isValid() const;

    bool operator==(const huxTcpCommand &other) const;
    bool operator!=(const huxTcpCommand &other) const { return !(*this == other); }

protected:
    int m_commandType = InvalidCommand;
    QJsonObject m_fields;
};

// "huxTcpCommand(<type>, <fields as compact JSON>)"
HUXCORE_EXPORT QDebug operator<<(QDebug debug, const huxTcpCommand &command);

Q_DECLARE_METATYPE(huxTcpCommand)
