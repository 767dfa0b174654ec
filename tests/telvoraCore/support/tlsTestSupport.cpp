#include "tlsTestSupport.h"

#include "huxBrokerTransport.h"
#include "huxTlsFingerprint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>

namespace tlsTest {
namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

huxTlsIdentity madeIdentity(const QString &name)
{
    const QString certificate = folder().filePath(name + QStringLiteral(".crt"));
    const QString key = folder().filePath(name + QStringLiteral(".key"));
    QString error;
    if (!QFile::exists(certificate)
        && !huxTlsIdentity::createSelfSigned(certificate, key, QStringLiteral("localhost"),
                                             { QStringLiteral("127.0.0.1") }, &error))
        qWarning() << "No test identity:" << error;
    const huxTlsIdentity identity = huxTlsIdentity::fromFiles(certificate, key, &error);
    if (identity.isNull())
        qWarning() << "No test identity:" << error;
    return identity;
}

} // namespace

huxTlsIdentity serverIdentity()
{
    static const huxTlsIdentity identity = madeIdentity(QStringLiteral("server"));
    return identity;
}

huxTlsIdentity impostorIdentity()
{
    static const huxTlsIdentity identity = madeIdentity(QStringLiteral("impostor"));
    return identity;
}

QString serverCertificatePath()
{
    serverIdentity();
    return folder().filePath(QStringLiteral("server.crt"));
}

QString serverKeyPath()
{
    serverIdentity();
    return folder().filePath(QStringLiteral("server.key"));
}

huxTlsPeerCheck pinnedTo(const huxTlsIdentity &identity)
{
    return huxTlsPeerCheck::pinned(identity.fingerprint());
}

huxTlsPeerCheck brokerCheck()
{
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(brokerCertificatePath());
    return huxTlsPeerCheck::pinned(huxTlsFingerprint::of(certificates.value(0)));
}

QString brokerCertificatePath()
{
    return huxBrokerTransport::selfSignedCertificatePath();
}

QStringList brokerTransportArguments()
{
    return { QStringLiteral("--tls-certificate"), huxBrokerTransport::selfSignedCertificatePath(),
             QStringLiteral("--tls-key"), huxBrokerTransport::selfSignedKeyPath() };
}

bool connectEncrypted(QSslSocket *socket, const QString &host, quint16 port,
                      const huxTlsPeerCheck &check, int timeoutMs, bool untilEncrypted)
{
    socket->setSslConfiguration(check.clientConfiguration());
    socket->connectToHostEncrypted(host, port, QStringLiteral("localhost"));
    const QDeadlineTimer deadline(timeoutMs);
    const auto done = [&] {
        return untilEncrypted ? socket->isEncrypted()
                              : socket->state() == QAbstractSocket::ConnectedState;
    };
    while (!done() && socket->state() != QAbstractSocket::UnconnectedState
           && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!untilEncrypted)
        return done();
    QString refusal;
    return socket->isEncrypted() && check.accepts(*socket, &refusal);
}

} // namespace tlsTest
