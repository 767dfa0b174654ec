#include "huxSessionServerCommandLine.h"

#include "huxCommandLine.h"

huxSessionServerCommandLine::huxSessionServerCommandLine(int port, const QString &listenAddress)
    : m_port(port)
    , m_listenAddress(listenAddress)
{ }

void huxSessionServerCommandLine::setBrokerArguments(const QStringList &arguments)
{
    m_brokerArguments = arguments;
}

void huxSessionServerCommandLine::setServerDebug(bool enable)
{
    m_serverDebug = enable;
}

void huxSessionServerCommandLine::setVideoEncoder(const QString &encoder)
{
    m_videoEncoder = encoder;
}

void huxSessionServerCommandLine::setTransportArguments(const QStringList &arguments)
{
    m_transportArguments = arguments;
}

QStringList huxSessionServerCommandLine::arguments() const
{
    namespace opt = huxCommandLine::opt;
    QStringList arguments { QStringLiteral("--port"), QString::number(m_port),
                            QStringLiteral("--listen-address"), m_listenAddress };
    arguments << opt::noAppCheck() << opt::quietAppCheck();

    const huxCommandLine::Parser brokerCommandLine(m_brokerArguments);
    for (const QString &option :
         { opt::appName(), opt::orgName(), opt::initPath(), opt::dbPath() }) {
        const QString value = brokerCommandLine.value(option);
        if (!value.isNull())
            arguments << option << value;
    }
    if (m_serverDebug)
        arguments << opt::debug();
    if (!m_videoEncoder.isEmpty())
        arguments << opt::encoder() << m_videoEncoder;
    return arguments + m_transportArguments;
}
