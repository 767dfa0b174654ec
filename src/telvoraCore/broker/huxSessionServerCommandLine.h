#pragma once

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

/*!
 * The command line of a session server program, in the order the programs
 * expect: "--size", "--port", "--sessionUid", the room, the framework's
 * switches and start-up options, debug and encoder, then the client's
 * options as "--key value" ("--key" alone for a null value).
 *
 * Client options come from the network. A key that is not a plain
 * identifier, or that names an argument the broker sets itself, is dropped,
 * so no client can replace the port, the session or a framework option of
 * the server. One warning names the keys dropped (the first few of them,
 * escaped), however many a client sends.
 */
class huxSessionServerCommandLine
{
public:
    huxSessionServerCommandLine(const QSize &clientSize, int port, const QUuid &sessionUuid);

    // The broker program's own command line; its framework start-up options
    // are handed on.
    void setBrokerArguments(const QStringList &arguments);
    void setServerDebug(bool enable);
    void setVideoEncoder(const QString &encoder);
    void setClientOptions(const QMap<QString, QVariant> &options);

    QStringList arguments() const;
    // The same with the values of client options masked: they may name
    // patients, studies and series, which do not belong in a log.
    QStringList argumentsForLog() const;

    // Whether a client option with this key reaches the server.
    static bool isPassableOptionKey(const QString &key);
    // Whether a client option's value may follow its key: one that starts
    // with "-" would be read as an option of its own.
    static bool isPassableOptionValue(const QVariant &value);

private:
    // Names of options shown in one warning; the rest are counted.
    static constexpr int LoggedOptionNames = 5;
    static QString namesForLog(const QStringList &keys);
    QStringList fixedArguments() const;
    QStringList clientOptionArguments(bool masked) const;

    QSize m_clientSize;
    int m_port;
    QUuid m_sessionUuid;
    QStringList m_brokerArguments;
    bool m_serverDebug = false;
    QString m_videoEncoder;
    QMap<QString, QVariant> m_clientOptions;
};
