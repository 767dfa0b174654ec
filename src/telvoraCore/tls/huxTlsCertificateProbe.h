#pragma once

#include "telvoraCore_export.h"

#include <QObject>
#include <QScopedPointer>
#include <QSslCertificate>
#include <QString>

class huxTlsCertificateProbePrivate;

/*!
 * Asks a TLS server for its certificate, without sending it anything:
 * connects, runs the handshake (taking any certificate) and closes. A client
 * that meets a server for the first time shows the user the certificate's
 * fingerprint before it trusts it with a byte of its own.
 *
 * Lives in the thread that created it and reports once through finished().
 */
class TELVORACORE_EXPORT huxTlsCertificateProbe : public QObject
{
    Q_OBJECT
public:
    explicit huxTlsCertificateProbe(QObject *parent = nullptr);
    ~huxTlsCertificateProbe() override;

    //! Starts the probe; finished() follows within timeoutMs.
    void start(const QString &host, int port, int timeoutMs);

signals:
    //! The server's certificate, or a null one and what went wrong.
    void finished(const QSslCertificate &certificate, const QString &error);

private:
    QScopedPointer<huxTlsCertificateProbePrivate> d;
};
