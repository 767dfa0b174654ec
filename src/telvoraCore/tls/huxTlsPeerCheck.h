#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QSslCertificate;
class QSslSocket;

/*!
 * What a client expects of the server it connects to, and the check of it.
 *
 * - Authority: TLS, with a certificate that one of the site's CA certificates
 *   signed, for the host name the client aimed at (QSslSocket checks both
 *   during the handshake).
 * - Pinned: TLS, with exactly the certificate of a known SHA-256
 *   fingerprint (a self-signed one the user accepted, or one given on the
 *   command line). The handshake takes any certificate; accepts() decides
 *   before anything is written.
 * - Plain: the unencrypted protocol, only when chosen on purpose.
 *
 * A default-constructed check is Authority with the system's CA
 * certificates.
 */
class TELVORACORE_EXPORT huxTlsPeerCheck
{
public:
    enum Mode { Authority, Pinned, Plain };

    huxTlsPeerCheck();

    static huxTlsPeerCheck authority(const QList<QSslCertificate> &caCertificates);
    static huxTlsPeerCheck pinned(const QByteArray &fingerprint);
    static huxTlsPeerCheck plain();

    Mode mode() const { return m_mode; }
    bool isEncrypted() const { return m_mode != Plain; }
    QByteArray pinnedFingerprint() const { return m_fingerprint; }

    //! How the client's socket is to speak TLS for this check.
    QSslConfiguration clientConfiguration() const;

    /*!
     * Whether the encrypted socket's peer is the one expected. False, with
     * *refusal saying why in words a user can act on, when it is not; the
     * caller then closes the socket without writing anything.
     */
    bool accepts(const QSslSocket &socket, QString *refusal) const;

    //! A user's sentence for a handshake that failed with these errors.
    static QString describeHandshakeErrors(const QList<QSslError> &errors);

private:
    Mode m_mode = Authority;
    QList<QSslCertificate> m_caCertificates;
    QByteArray m_fingerprint;
};
