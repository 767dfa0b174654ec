#pragma once

#include <QString>
#include <QStringList>

/*!
 * The command line of a session server program, all of it chosen by the
 * broker: "--port" and "--listen-address", the framework's switches
 * "--no-app-check" and "--quiet-app-check", the broker program's own
 * framework start-up options, "--debug", "--encoder" and how it speaks to
 * clients ("--tls-certificate" and "--tls-key" with the broker's files, or
 * "--plain").
 *
 * Nothing a client sent is on it (anybody may read a command line, and a
 * peer's text must not become an option of the server or of Qt): the client
 * size, the session UUID, the client options and the admission secret go
 * over the server's private channel (huxSessionServerChannel).
 */
class huxSessionServerCommandLine
{
public:
    huxSessionServerCommandLine(int port, const QString &listenAddress);

    // The broker program's own command line; its framework start-up options
    // are handed on.
    void setBrokerArguments(const QStringList &arguments);
    void setServerDebug(bool enable);
    void setVideoEncoder(const QString &encoder);
    // see huxBrokerTransport::sessionServerArguments()
    void setTransportArguments(const QStringList &arguments);

    QStringList arguments() const;

private:
    int m_port;
    QString m_listenAddress;
    QStringList m_brokerArguments;
    bool m_serverDebug = false;
    QString m_videoEncoder;
    QStringList m_transportArguments;
};
