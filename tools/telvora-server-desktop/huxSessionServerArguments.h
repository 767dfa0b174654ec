#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

/*!
 * The command line a broker starts a session server with: "--size WxH",
 * "--port N", "--sessionUid UUID", the framework's options ("--encoder name",
 * the "--debug" switch, ...) and the client's options as "--key value" pairs,
 * which a session server may ignore.
 */
class huxSessionServerArguments
{
public:
    // Reads the arguments (the first is the program); see isValid().
    explicit huxSessionServerArguments(const QStringList &arguments);

    // "--help" or "-h" among the arguments: nothing else is read.
    bool isHelpRequested() const { return m_isHelpRequested; }
    // False when the port or the size is missing or malformed, or a word
    // stands where an option name belongs; errorString() tells which.
    bool isValid() const { return m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }

    QSize size() const { return m_size; }
    quint16 port() const { return m_port; }
    QUuid sessionUid() const { return m_sessionUid; }
    QString videoEncoder() const { return m_videoEncoder; }
    bool isDebug() const { return m_isDebug; }

    static QString usage();

private:
    QSize m_size;
    quint16 m_port = 0;
    QUuid m_sessionUid;
    QString m_videoEncoder;
    bool m_isDebug = false;
    bool m_isHelpRequested = false;
    QString m_errorString;
};
