#include "huxBrokerChannelInput.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int ReadChunkBytes = 4096;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

huxBrokerChannelInput::huxBrokerChannelInput(int descriptor, QObject *parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_buffer(huxSessionServerChannel::MaxLineBytes)
{ }

huxBrokerChannelInput::~huxBrokerChannelInput() = default;

bool huxBrokerChannelInput::readAvailable()
{
    char chunk[ReadChunkBytes];
    for (;;) {
        const ssize_t got = ::read(m_descriptor, chunk, sizeof chunk);
        if (got > 0) {
            m_lines.append(m_buffer.append(QByteArray(chunk, int(got))));
            // one chunk per call while blocking: poll() said only that much is there
            if (!m_notifier)
                return true;
            continue;
        }
        if (got == 0) {
            m_endReason = QStringLiteral("the broker closed it");
            m_ended = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        m_endReason = QStringLiteral("reading it failed: %1").arg(systemError(errno));
        m_ended = true;
        return false;
    }
}

bool huxBrokerChannelInput::readSessionMessage(int timeoutMs,
                                               huxSessionServerChannel::Session *session,
                                               QString *problem)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (!m_lines.isEmpty()) {
            const huxSessionServerChannel::Message message =
                huxSessionServerChannel::decode(m_lines.takeFirst());
            switch (message.kind) {
            case huxSessionServerChannel::Kind::Session:
                *session = message.session;
                return true;
            case huxSessionServerChannel::Kind::Unknown:
                qWarning().noquote()
                    << "Skipping a message of unknown type" << message.problem << "from the broker";
                continue;
            case huxSessionServerChannel::Kind::Admit:
                *problem = QStringLiteral("an admit message came before the session message");
                return false;
            case huxSessionServerChannel::Kind::Unusable:
                *problem =
                    QStringLiteral("the session message is unusable: %1").arg(message.problem);
                return false;
            }
        }
        if (m_buffer.droppedLines() > 0) {
            *problem = QStringLiteral("the session message is longer than %1 bytes")
                           .arg(huxSessionServerChannel::MaxLineBytes);
            return false;
        }
        if (m_ended) {
            *problem = QStringLiteral("standard input ended before the session message (%1)")
                           .arg(m_endReason);
            return false;
        }
        pollfd readable { m_descriptor, POLLIN, 0 };
        const int ready = ::poll(&readable, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            *problem = QStringLiteral("standard input cannot be read: %1").arg(systemError(errno));
            return false;
        }
        if (ready == 0) {
            if (!deadline.hasExpired())
                continue;
            *problem = QStringLiteral("no session message came on standard input within %1 s")
                           .arg(timeoutMs / 1000.0);
            return false;
        }
        readAvailable();
    }
}

void huxBrokerChannelInput::start()
{
    // lines that came with the session message first
    const QList<QByteArray> early = std::exchange(m_lines, {});
    for (const QByteArray &line : early)
        handleLaterLine(line);
    if (m_ended) {
        reportEnd();
        return;
    }
    const int flags = ::fcntl(m_descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
        m_endReason =
            QStringLiteral("it cannot be read without waiting: %1").arg(systemError(errno));
        m_ended = true;
        reportEnd();
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &huxBrokerChannelInput::onReadable);
}

void huxBrokerChannelInput::onReadable()
{
    const bool open = readAvailable();
    const QList<QByteArray> lines = std::exchange(m_lines, {});
    for (const QByteArray &line : lines)
        handleLaterLine(line);
    reportDroppedLines();
    if (!open) {
        m_notifier->setEnabled(false);
        reportEnd();
    }
}

void huxBrokerChannelInput::handleLaterLine(const QByteArray &line)
{
    const huxSessionServerChannel::Message message = huxSessionServerChannel::decode(line);
    switch (message.kind) {
    case huxSessionServerChannel::Kind::Admit:
        emit admitRequested(message.admit.id, message.admit.admissionSecret,
                            message.admit.userName);
        return;
    case huxSessionServerChannel::Kind::Session:
        qWarning() << "Skipping a second session message from the broker";
        return;
    case huxSessionServerChannel::Kind::Unknown:
        qWarning().noquote() << "Skipping a message of unknown type" << message.problem
                             << "from the broker";
        return;
    case huxSessionServerChannel::Kind::Unusable:
        qWarning().noquote() << "Skipping a message from the broker:" << message.problem;
        return;
    }
}

void huxBrokerChannelInput::reportDroppedLines()
{
    const int dropped = m_buffer.droppedLines() - m_reportedDrops;
    if (dropped <= 0)
        return;
    m_reportedDrops = m_buffer.droppedLines();
    qWarning().noquote() << QStringLiteral(
                                "Skipping %1 line(s) from the broker longer than %2 bytes")
                                .arg(dropped)
                                .arg(huxSessionServerChannel::MaxLineBytes);
}

void huxBrokerChannelInput::reportEnd()
{
    qInfo().noquote() << QStringLiteral("The broker's channel ended (%1): the session goes on, "
                                        "and takes no further viewers")
                             .arg(m_endReason);
}
