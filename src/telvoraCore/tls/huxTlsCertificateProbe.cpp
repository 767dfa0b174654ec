#include "huxTlsCertificateProbe.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

class huxTlsCertificateProbePrivate
{
public:
    QPointer<QSslSocket> socket;
    QTimer deadline;
    bool done = false;
};

huxTlsCertificateProbe::huxTlsCertificateProbe(QObject *parent)
    : QObject(parent)
    , d(new huxTlsCertificateProbePrivate)
{
    d->deadline.setSingleShot(true);
}

huxTlsCertificateProbe::~huxTlsCertificateProbe()
{
    if (d->socket) {
        d->socket->disconnect(this);
        d->socket->abort();
    }
}

void huxTlsCertificateProbe::start(const QString &host, int port, int timeoutMs)
{
    auto *socket = new QSslSocket(this);
    d->socket = socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // only the certificate is wanted here; whoever asked decides on it
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    socket->setSslConfiguration(configuration);

    const auto finish = [this](const QSslCertificate &certificate, const QString &error) {
        if (d->done)
            return;
        d->done = true;
        d->deadline.stop();
        if (d->socket) {
            d->socket->disconnect(this);
            d->socket->abort();
            d->socket->deleteLater();
        }
        emit finished(certificate, error);
    };
    connect(socket, &QSslSocket::encrypted, this,
            [this, finish] { finish(d->socket->peerCertificate(), QString()); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, finish] {
        finish(QSslCertificate(), d->socket->errorString());
    });
    connect(&d->deadline, &QTimer::timeout, this, [finish] {
        finish(QSslCertificate(), QStringLiteral("The server did not answer in time"));
    });
    d->deadline.start(timeoutMs);
    socket->connectToHostEncrypted(host, quint16(port), QIODevice::ReadWrite);
}
