#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

/*!
 * The client options the broker takes from a client's handshake: those the
 * broker client and the client program define ("clientVersion",
 * "minServerVersion", "dpi", "roomId", "screen-size", "sessionId", "size")
 * and the framework's options the client program hands on (patient, study
 * and series, display list, annotation file). They reach a session server
 * only over its private channel, never its command line.
 */
class huxSessionClientOptions
{
public:
    static const QStringList &allowedKeys();

    //! The words a client is refused with when its options hold a key not
    //! allowed (the first such key, quoted and escaped); empty when every key
    //! is allowed.
    static QString refusal(const QMap<QString, QVariant> &options);

private:
    huxSessionClientOptions() = delete;
};
