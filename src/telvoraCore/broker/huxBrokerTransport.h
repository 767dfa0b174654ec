#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxTlsIdentity.h"
#include "telvoraCore_export.h"

#include <QString>
#include <QStringList>

class QHostAddress;

/*!
 * How the broker and its session servers speak to clients, as the settings
 * say: TLS with the site's certificate and key, TLS with a self-signed pair
 * the broker made at its first start (in its data folder), or, on purpose,
 * the unencrypted protocol.
 */
struct TELVORACORE_TEST_EXPORT huxBrokerTransport
{
    bool plain = false;
    bool selfSigned = false;
    QString certificatePath;
    QString keyPath;
    huxTlsIdentity identity;

    /*!
     * Reads the settings for a broker listening on listenAddress, and makes
     * the self-signed pair when the site gives none. False, with *error one
     * line naming the setting or file and what is wrong, when the broker
     * must not start so: a certificate without its key (or the other way
     * round), files that cannot be read or do not belong together, a key
     * others may read, or the plain protocol on a network address without
     * the setting that allows it.
     */
    static bool prepare(const QHostAddress &listenAddress, huxBrokerTransport *transport,
                        QString *error);

    //! What the broker's log says of it at start (a warning for the plain protocol).
    QString describe() const;

    //! Where a broker without site files keeps its self-signed certificate (and its key).
    static QString selfSignedCertificatePath();
    static QString selfSignedKeyPath();

    //! The options that give a session server the same transport.
    QStringList sessionServerArguments() const;
};
