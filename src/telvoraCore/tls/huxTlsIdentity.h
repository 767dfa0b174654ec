#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QList>
#include <QSharedDataPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

class QSslCertificate;
class QSslKey;
class huxTlsIdentityData;

/*!
 * What a server shows its clients over TLS: a certificate (with the chain
 * up to the site's CA, when there is one) and the private key that goes
 * with it.
 *
 * The key file must be a regular file of this user's that nobody else may
 * read or write (see huxPrivateFile); both files hold PEM.
 */
class TELVORACORE_EXPORT huxTlsIdentity
{
public:
    huxTlsIdentity();
    huxTlsIdentity(const huxTlsIdentity &other);
    huxTlsIdentity &operator=(const huxTlsIdentity &other);
    ~huxTlsIdentity();

    /*!
     * Reads the certificate (the server's own first, then its chain) and its
     * key. A null identity, with *error saying why, when a file cannot be
     * read or the key does not belong to the certificate.
     */
    static huxTlsIdentity fromFiles(const QString &certificatePath, const QString &keyPath,
                                    QString *error);

    /*!
     * Makes a self-signed certificate for commonName (also a subject
     * alternative name, beside every name in alternativeNames: host names or
     * IP addresses) with a new P-256 key, valid for ten years, and writes
     * both: the key to keyPath (created owner-only; nothing already at either
     * path is followed or replaced), the certificate to certificatePath.
     * False, with *error saying why, when either cannot be written.
     */
    static bool createSelfSigned(const QString &certificatePath, const QString &keyPath,
                                 const QString &commonName, const QStringList &alternativeNames,
                                 QString *error);

    bool isNull() const;
    QSslCertificate certificate() const;
    QList<QSslCertificate> certificateChain() const;
    QSslKey privateKey() const;
    //! The SHA-256 fingerprint of the certificate (see huxTlsFingerprint).
    QByteArray fingerprint() const;

    /*!
     * How a server socket speaks TLS with this identity: TLS 1.2 at least
     * (1.3 whenever the client can), the library's default ciphers, no
     * client certificate asked for.
     */
    QSslConfiguration serverConfiguration() const;

private:
    QSharedDataPointer<huxTlsIdentityData> d;
};
