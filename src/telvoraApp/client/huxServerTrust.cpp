#include "huxServerTrust.h"

#include "huxTlsFingerprint.h"

huxServerTrust::Basis huxServerTrust::basisFor(const QString &host, int port) const
{
    if (m_plain)
        return Plain;
    if (!m_ca.isEmpty())
        return SiteAuthority;
    if (!m_pinned.isEmpty())
        return PinnedFingerprint;
    if (!huxTlsFingerprint::fromText(m_known.value(serverKey(host, port)).toString()).isEmpty())
        return KnownServer;
    return Unknown;
}

QByteArray huxServerTrust::expectedFingerprint(const QString &host, int port) const
{
    switch (basisFor(host, port)) {
    case PinnedFingerprint:
        return m_pinned;
    case KnownServer:
        return huxTlsFingerprint::fromText(m_known.value(serverKey(host, port)).toString());
    case Plain:
    case SiteAuthority:
    case Unknown:
        break;
    }
    return QByteArray();
}

huxTlsPeerCheck huxServerTrust::checkFor(const QString &host, int port) const
{
    switch (basisFor(host, port)) {
    case Plain:
        return huxTlsPeerCheck::plain();
    case SiteAuthority:
        return huxTlsPeerCheck::authority(m_ca);
    case PinnedFingerprint:
    case KnownServer:
    case Unknown:
        break;
    }
    // an unknown server is pinned to nothing, which no certificate matches
    return huxTlsPeerCheck::pinned(expectedFingerprint(host, port));
}

void huxServerTrust::remember(const QString &host, int port, const QByteArray &fingerprint)
{
    m_known.insert(serverKey(host, port), huxTlsFingerprint::toText(fingerprint));
}

QString huxServerTrust::serverKey(const QString &host, int port)
{
    // one spelling per server: host names are not case-sensitive
    return QStringLiteral("%1:%2").arg(host.trimmed().toLower()).arg(port);
}
