#pragma once

#include <QHostAddress>
#include <QSize>
#include <QString>
#include <QStringList>

/*!
 * The command line of the session server. A broker starts it with
 * "--port N", "--listen-address ADDRESS", the framework's switches and
 * start-up options, "--debug", "--encoder name" and how to speak to clients
 * ("--tls-certificate PATH --tls-key PATH", or "--plain" for the unencrypted
 * protocol; one of the two is required), and writes the session's
 * values on its standard input (huxSessionServerChannel). Started by hand it
 * takes them from "--size WxH" and "--admission-file PATH" instead.
 *
 * Every other option is refused, Qt's own ("-platform", "-style", ...)
 * included: the program hands Qt none of its arguments.
 */
class huxSessionServerArguments
{
public:
    // Reads the arguments (the first is the program); see isValid().
    explicit huxSessionServerArguments(const QStringList &arguments);

    // "--help" or "-h" among the arguments: nothing else is read.
    bool isHelpRequested() const { return m_isHelpRequested; }
    // False when the port, the listen address, or the size of a start by
    // hand is missing or malformed, an option is unknown or a word stands
    // where an option name belongs; errorString() tells which.
    bool isValid() const { return m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }

    // Without "--size" and "--admission-file": the session's values come
    // from the broker.
    bool isStartedByBroker() const { return m_admissionFile.isEmpty(); }
    // started by hand only
    QSize size() const { return m_size; }
    QString admissionFile() const { return m_admissionFile; }

    quint16 port() const { return m_port; }
    // 127.0.0.1 unless "--listen-address" names another
    QHostAddress listenAddress() const { return m_listenAddress; }
    QString videoEncoder() const { return m_videoEncoder; }
    bool isDebug() const { return m_isDebug; }
    // the unencrypted protocol ("--plain"); else TLS with these two files
    bool isPlain() const { return m_isPlain; }
    QString tlsCertificate() const { return m_tlsCertificate; }
    QString tlsKey() const { return m_tlsKey; }

    static QString usage();

private:
    QSize m_size;
    QString m_admissionFile;
    quint16 m_port = 0;
    QHostAddress m_listenAddress;
    QString m_videoEncoder;
    bool m_isDebug = false;
    bool m_isPlain = false;
    QString m_tlsCertificate;
    QString m_tlsKey;
    bool m_isHelpRequested = false;
    QString m_errorString;
};
