#include "huxBrokerTransport.h"

#include "huxFileSystemHelper.h"
#include "huxLogText.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxStorage.h"
#include "huxTlsFingerprint.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSysInfo>

namespace {

const QString selfSignedFolderName = QStringLiteral("tls");
const QString selfSignedCertificateName = QStringLiteral("broker-certificate.pem");
const QString selfSignedKeyName = QStringLiteral("broker-key.pem");

QString settingText(const huxSettings::Setting &setting)
{
    return huxSettingsManager::instance()->valueAsString(setting, true).trimmed();
}

// The names a client may aim at this host by: its own, loopback, and the
// address the broker listens on when that is one address.
QStringList selfSignedNames(const QHostAddress &listenAddress)
{
    QStringList names { QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("::1") };
    if (!listenAddress.isNull() && listenAddress != QHostAddress::AnyIPv4
        && listenAddress != QHostAddress::AnyIPv6 && listenAddress != QHostAddress::Any)
        names.append(listenAddress.toString());
    return names;
}

QString selfSignedFolder()
{
    return huxStorage::applicationDataLocation() + QLatin1Char('/') + selfSignedFolderName;
}

bool useSelfSigned(const QHostAddress &listenAddress, huxBrokerTransport *transport,
                   QString *error)
{
    const QString folder = selfSignedFolder();
    if (!huxFileSystemHelper::createPrivateFolder(folder)) {
        *error = QStringLiteral("The folder %1 for the broker's self-signed TLS certificate "
                                "cannot be made private; set %2 and %3 instead")
                     .arg(folder, huxSettings::Telvora::tlsCertificate.path(),
                          huxSettings::Telvora::tlsPrivateKey.path());
        return false;
    }
    transport->certificatePath = huxBrokerTransport::selfSignedCertificatePath();
    transport->keyPath = huxBrokerTransport::selfSignedKeyPath();
    transport->selfSigned = true;
    const bool haveCertificate = QFileInfo::exists(transport->certificatePath);
    const bool haveKey = QFileInfo::exists(transport->keyPath);
    if (haveCertificate != haveKey) {
        *error = QStringLiteral("Of the broker's self-signed TLS pair only %1 exists; remove it "
                                "to have a new pair made, or set %2 and %3")
                     .arg(haveCertificate ? transport->certificatePath : transport->keyPath,
                          huxSettings::Telvora::tlsCertificate.path(),
                          huxSettings::Telvora::tlsPrivateKey.path());
        return false;
    }
    if (!haveCertificate) {
        QString why;
        if (!huxTlsIdentity::createSelfSigned(transport->certificatePath, transport->keyPath,
                                              QSysInfo::machineHostName(),
                                              selfSignedNames(listenAddress), &why)) {
            *error = why;
            return false;
        }
    }
    return true;
}

} // namespace

bool huxBrokerTransport::prepare(const QHostAddress &listenAddress, huxBrokerTransport *transport,
                                 QString *error)
{
    using namespace huxSettings::Telvora;
    *transport = huxBrokerTransport();
    huxSettingsManager *settings = huxSettingsManager::instance();
    if (settings->valueAsBool(plainProtocol, true)) {
        if (!listenAddress.isLoopback() && !settings->valueAsBool(plainProtocolOnNetwork, true)) {
            *error = QStringLiteral("Setting %1 is on, but the broker listens on %2, not on "
                                    "loopback: the unencrypted protocol goes on the network only "
                                    "when %3 is on too")
                         .arg(plainProtocol.path(), listenAddress.toString(),
                              plainProtocolOnNetwork.path());
            return false;
        }
        transport->plain = true;
        return true;
    }

    transport->certificatePath = settingText(tlsCertificate);
    transport->keyPath = settingText(tlsPrivateKey);
    if (transport->certificatePath.isEmpty() != transport->keyPath.isEmpty()) {
        *error = QStringLiteral("Settings %1 and %2 go together: set both, or neither for a "
                                "self-signed certificate")
                     .arg(tlsCertificate.path(), tlsPrivateKey.path());
        return false;
    }
    if (transport->certificatePath.isEmpty() && !useSelfSigned(listenAddress, transport, error))
        return false;

    QString why;
    transport->identity = huxTlsIdentity::fromFiles(transport->certificatePath, transport->keyPath,
                                                    &why);
    if (transport->identity.isNull()) {
        *error = transport->selfSigned
            ? QStringLiteral("%1 (the broker's self-signed pair; remove both files to have a new "
                             "one made)")
                  .arg(why)
            : QStringLiteral("%1 (settings %2 and %3)")
                  .arg(why, tlsCertificate.path(), tlsPrivateKey.path());
        return false;
    }
    return true;
}

QString huxBrokerTransport::selfSignedCertificatePath()
{
    return selfSignedFolder() + QLatin1Char('/') + selfSignedCertificateName;
}

QString huxBrokerTransport::selfSignedKeyPath()
{
    return selfSignedFolder() + QLatin1Char('/') + selfSignedKeyName;
}

QString huxBrokerTransport::describe() const
{
    if (plain)
        return QStringLiteral("The broker and its session servers speak the UNENCRYPTED protocol "
                              "(setting %1): everything a client sends and sees, patient data "
                              "and typed passwords included, crosses the network readable")
            .arg(huxSettings::Telvora::plainProtocol.path());
    return QStringLiteral("The broker and its session servers speak TLS with the %1certificate "
                          "%2, SHA-256 fingerprint %3")
        .arg(selfSigned ? QStringLiteral("self-signed ") : QString(),
             huxLogText::quoted(certificatePath), huxTlsFingerprint::toText(identity.fingerprint()));
}

QStringList huxBrokerTransport::sessionServerArguments() const
{
    if (plain)
        return { QStringLiteral("--plain") };
    return { QStringLiteral("--tls-certificate"), certificatePath, QStringLiteral("--tls-key"),
             keyPath };
}
