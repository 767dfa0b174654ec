#pragma once

#include "huxTlsPeerCheck.h"
#include "telvoraApp_export.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QVariantMap>

/*!
 * Whom the client trusts to be the server it aims at (a broker, or a session
 * server reached without one), in this order:
 *
 * - nobody, over the plain protocol, when that is chosen on purpose;
 * - a certificate the site's CA signed for the server's name;
 * - the certificate of a fingerprint pinned on the command line or in the
 *   settings;
 * - the certificate the user accepted on first use for that "host:port".
 *
 * Else the server is unknown: the client shows the user its certificate's
 * fingerprint and asks (trust on first use), and remember() keeps the answer.
 */
class TELVORAAPP_EXPORT huxServerTrust
{
public:
    enum Basis { Plain, SiteAuthority, PinnedFingerprint, KnownServer, Unknown };

    void setPlain(bool plain) { m_plain = plain; }
    void setCaCertificates(const QList<QSslCertificate> &certificates) { m_ca = certificates; }
    void setPinnedFingerprint(const QByteArray &fingerprint) { m_pinned = fingerprint; }
    //! "host:port" to the text form of a fingerprint (see huxTlsFingerprint)
    void setKnownFingerprints(const QVariantMap &known) { m_known = known; }
    QVariantMap knownFingerprints() const { return m_known; }

    bool isPlain() const { return m_plain; }
    Basis basisFor(const QString &host, int port) const;
    //! The check of the server; for an unknown server one that accepts nobody.
    huxTlsPeerCheck checkFor(const QString &host, int port) const;
    //! The fingerprint accepted for the server; empty unless pinned or known.
    QByteArray expectedFingerprint(const QString &host, int port) const;

    void remember(const QString &host, int port, const QByteArray &fingerprint);

    static QString serverKey(const QString &host, int port);

private:
    bool m_plain = false;
    QList<QSslCertificate> m_ca;
    QByteArray m_pinned;
    QVariantMap m_known;
};
