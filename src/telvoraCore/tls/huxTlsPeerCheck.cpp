#include "huxTlsPeerCheck.h"

#include "huxTlsFingerprint.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QStringList>

huxTlsPeerCheck::huxTlsPeerCheck() = default;

huxTlsPeerCheck huxTlsPeerCheck::authority(const QList<QSslCertificate> &caCertificates)
{
    huxTlsPeerCheck check;
    check.m_mode = Authority;
    check.m_caCertificates = caCertificates;
    return check;
}

huxTlsPeerCheck huxTlsPeerCheck::pinned(const QByteArray &fingerprint)
{
    huxTlsPeerCheck check;
    check.m_mode = Pinned;
    check.m_fingerprint = fingerprint;
    return check;
}

huxTlsPeerCheck huxTlsPeerCheck::plain()
{
    huxTlsPeerCheck check;
    check.m_mode = Plain;
    return check;
}

QSslConfiguration huxTlsPeerCheck::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    if (m_mode == Pinned) {
        // the fingerprint is the check; no CA is asked
        configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    } else {
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_caCertificates.isEmpty())
            configuration.setCaCertificates(m_caCertificates);
    }
    return configuration;
}

bool huxTlsPeerCheck::accepts(const QSslSocket &socket, QString *refusal) const
{
    if (m_mode == Plain)
        return true;
    if (!socket.isEncrypted()) {
        *refusal = QStringLiteral("The connection is not encrypted");
        return false;
    }
    if (m_mode == Authority)
        return true; // chain and name were checked in the handshake
    const QByteArray presented = huxTlsFingerprint::of(socket.peerCertificate());
    if (presented == m_fingerprint && !presented.isEmpty())
        return true;
    *refusal = QStringLiteral(
                   "The server's certificate is not the one expected. Expected SHA-256 "
                   "fingerprint %1, the server presented %2. Someone may be intercepting the "
                   "connection. If the site replaced the server's certificate, compare the new "
                   "fingerprint with the one the administrator gives you and accept it anew.")
                   .arg(huxTlsFingerprint::toText(m_fingerprint),
                        huxTlsFingerprint::toText(presented));
    return false;
}

QString huxTlsPeerCheck::describeHandshakeErrors(const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &error : errors) {
        if (!texts.contains(error.errorString()))
            texts.append(error.errorString());
    }
    if (texts.isEmpty())
        return QStringLiteral("The secure connection could not be set up");
    return QStringLiteral("The server's certificate is not trusted: %1")
        .arg(texts.join(QStringLiteral("; ")));
}
