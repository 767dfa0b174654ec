#include "huxBrokerQuery.h"

#include "huxSettingsManager.h"

huxBrokerQuery huxBrokerQuery::read(const QList<Item> &items)
{
    namespace Telvora = huxSettings::Telvora;
    huxBrokerQuery query;
    for (const Item &item : items) {
        if (item.first == Telvora::brokerHost.key()) {
            if (!item.second.isEmpty())
                query.host = item.second;
        } else if (item.first == Telvora::brokerPort.key()) {
            bool isNumber = false;
            const int port = item.second.toInt(&isNumber);
            if (isNumber && port > 0 && port <= 65535)
                query.port = port;
        } else {
            query.otherItems.append(item);
        }
    }
    return query;
}
