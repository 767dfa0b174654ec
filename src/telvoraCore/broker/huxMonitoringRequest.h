#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QByteArray>

/*!
 * The head of one HTTP/1.x request to the monitoring endpoint, read as its
 * bytes come: the request line and the header lines up to the empty line.
 * Only what routing needs is kept (the method and the path without its
 * query); the headers are checked for their form and dropped. A head
 * longer than maxBytes is refused before it is complete, so that a peer
 * cannot make the reader hold more.
 */
class TELVORACORE_TEST_EXPORT huxMonitoringRequest
{
public:
    enum Status {
        Incomplete, // the empty line after the headers has not come yet
        Complete,
        TooLarge, // more than maxBytes without the end of the head
        Malformed, // no HTTP/1.x request line, or a header line without ':'
    };

    explicit huxMonitoringRequest(int maxBytes);

    //! Takes the next bytes; after anything but Incomplete the status stays.
    Status append(const QByteArray &bytes);
    Status status() const { return m_status; }
    //! Once Complete: the method as sent ("GET") and the path ("/metrics").
    QByteArray method() const { return m_method; }
    QByteArray path() const { return m_path; }

private:
    Status parse(const QByteArray &head);

    const int m_maxBytes;
    QByteArray m_buffer;
    Status m_status = Incomplete;
    QByteArray m_method;
    QByteArray m_path;
};
