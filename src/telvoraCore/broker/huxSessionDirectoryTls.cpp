#include "huxSessionDirectoryTls.h"

#include "huxPostgresDatabaseHandle.h"
#include "huxSessionDirectorySettingKeys.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>

namespace {

const QString VerifyFull = QStringLiteral("verify-full");
const QString VerifyCa = QStringLiteral("verify-ca");
const QString Prefer = QStringLiteral("prefer");
const QStringList KnownModes { QStringLiteral("disable"),
                               QStringLiteral("allow"),
                               Prefer,
                               QStringLiteral("require"),
                               VerifyCa,
                               VerifyFull };

// What a mode weaker than verify-full leaves unchecked on the network.
QString uncheckedBy(const QString &mode, const QString &rootCertificate)
{
    // an older libpq sends a plain password to whoever asks for one
    const QString password = huxPostgresDatabaseHandle::libpqKnowsRequireAuth()
        ? QString()
        : QStringLiteral(", and the password when the server asks for it in clear");
    // libpq checks the certificate against a CA file it was given in every mode that uses TLS
    const QString unverified = rootCertificate.isEmpty()
        ? QStringLiteral("the server's certificate is not checked: an impostor with any "
                         "certificate gets the connection")
        : QStringLiteral("the server's name is not checked: any server with a certificate "
                         "from the CA in %1 can stand in for the directory")
              .arg(rootCertificate);
    if (mode == QLatin1String("disable"))
        return QStringLiteral("nothing is encrypted and the server is not checked: any host on "
                              "the way reads the session rows%1, and any host can stand in for "
                              "the directory")
            .arg(password);
    if (mode == QLatin1String("allow") || mode == Prefer)
        return QStringLiteral("TLS is used only when the server offers it: a server or an "
                              "impostor without TLS gets the session rows unencrypted%1; over "
                              "TLS, %2")
            .arg(password, unverified);
    return unverified;
}

} // namespace

bool huxSessionDirectoryTls::isOnThisMachine(const QString &host)
{
    const QString name = host.trimmed();
    // libpq's default socket, a socket folder, an abstract socket
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('@')))
        return true;
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

huxSessionDirectoryTls huxSessionDirectoryTls::choose(const QString &hosts,
                                                      const QString &configuredMode,
                                                      const QString &rootCertificate)
{
    namespace Telvora = huxSettings::Telvora;
    huxSessionDirectoryTls choice;
    bool onThisMachine = true;
    for (const QString &host : hosts.split(QLatin1Char(',')))
        onThisMachine = onThisMachine && isOnThisMachine(host);

    const QString mode = configuredMode.trimmed().toLower();
    if (!mode.isEmpty() && !KnownModes.contains(mode)) {
        choice.refusal = QStringLiteral("Setting %1 is \"%2\": it takes %3")
                             .arg(Telvora::sessionDirectorySslMode.path(), configuredMode,
                                  KnownModes.join(QStringLiteral(", ")));
        return choice;
    }
    choice.sslMode = mode.isEmpty() ? (onThisMachine ? Prefer : VerifyFull) : mode;

    if (!rootCertificate.isEmpty()) {
        const QFileInfo file(rootCertificate);
        if (!file.isFile() || !file.isReadable()) {
            choice.refusal =
                QStringLiteral("Setting %1 names %2, which is no file the broker can read")
                    .arg(Telvora::sessionDirectorySslRootCertificate.path(), rootCertificate);
            return choice;
        }
    }
    if ((choice.sslMode == VerifyFull || choice.sslMode == VerifyCa) && rootCertificate.isEmpty()) {
        // libpq would take whatever ~/.postgresql/root.crt of the user holds
        choice.refusal =
            QStringLiteral("Setting %1 is empty: the session directory on %2 is reached with "
                           "sslmode %3%4, which checks the server's certificate against the "
                           "site's CA; name the CA's certificate file there")
                .arg(Telvora::sessionDirectorySslRootCertificate.path(), hosts, choice.sslMode,
                     mode.isEmpty() ? QStringLiteral(" (the default for a directory on another "
                                                     "host)")
                                    : QString());
        return choice;
    }
    if (!onThisMachine && choice.sslMode != VerifyFull)
        choice.warning = QStringLiteral("Setting %1 is \"%2\" for the session directory on %3, "
                                        "which is not on this machine: %4. verify-full checks "
                                        "both the certificate and the name")
                             .arg(Telvora::sessionDirectorySslMode.path(), choice.sslMode, hosts,
                                  uncheckedBy(choice.sslMode, rootCertificate));
    return choice;
}
