#include "huxMonitoringRequest.h"

#include <QList>

namespace {

// a token of RFC 9110: visible characters but separators
bool isToken(const QByteArray &text)
{
    static const QByteArray separators("\"(),/:;<=>?@[\\]{}");
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c <= 32 || c >= 127 || separators.contains(c))
            return false;
    }
    return true;
}

// an origin-form target: '/' and visible characters
bool isOriginForm(const QByteArray &target)
{
    if (!target.startsWith('/'))
        return false;
    for (const char c : target) {
        if (c <= 32 || c >= 127)
            return false;
    }
    return true;
}

} // namespace

huxMonitoringRequest::huxMonitoringRequest(int maxBytes)
    : m_maxBytes(maxBytes)
{ }

huxMonitoringRequest::Status huxMonitoringRequest::append(const QByteArray &bytes)
{
    if (m_status != Incomplete)
        return m_status;
    // the search starts where the end of the head could first lie
    const int from = qMax(0, m_buffer.size() - 3);
    m_buffer += bytes;
    int end = m_buffer.indexOf("\r\n\r\n", from);
    int endLength = 4;
    // bare line feeds, as some clients send them
    const int bareEnd = m_buffer.indexOf("\n\n", from);
    if (bareEnd >= 0 && (end < 0 || bareEnd < end)) {
        end = bareEnd;
        endLength = 2;
    }
    if (end < 0 || end + endLength > m_maxBytes) {
        if (m_buffer.size() > m_maxBytes)
            m_status = TooLarge;
        return m_status;
    }
    m_status = parse(m_buffer.left(end));
    m_buffer.clear();
    return m_status;
}

huxMonitoringRequest::Status huxMonitoringRequest::parse(const QByteArray &head)
{
    QByteArray text = head;
    text.replace("\r\n", "\n");
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || !isOriginForm(parts.at(1))
        || (parts.at(2) != "HTTP/1.1" && parts.at(2) != "HTTP/1.0"))
        return Malformed;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const int colon = line.indexOf(':');
        // no folded lines (obsolete), no line without a field name
        if (colon <= 0 || !isToken(line.left(colon)))
            return Malformed;
    }
    m_method = parts.at(0);
    const int query = parts.at(1).indexOf('?');
    m_path = query < 0 ? parts.at(1) : parts.at(1).left(query);
    return Complete;
}
