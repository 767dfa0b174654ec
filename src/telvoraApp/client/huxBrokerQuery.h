#pragma once

#include "telvoraApp_export.h"

#include <QList>
#include <QPair>
#include <QString>

/*!
 * The broker a "telvora://open?brokerHost=...&brokerPort=..." query names,
 * read from the query's items, and the items that name something else.
 *
 * An empty host or a port that is no whole number from 1 to 65535 counts as
 * not given; the items naming them are taken out of otherItems all the same.
 * When an item comes twice, the last usable one wins.
 */
struct TELVORAAPP_EXPORT huxBrokerQuery
{
    using Item = QPair<QString, QString>;

    QString host; //!< empty: the query names no broker host
    int port = -1; //!< -1: the query names no usable broker port
    QList<Item> otherItems; //!< in their order

    static huxBrokerQuery read(const QList<Item> &items);
};
