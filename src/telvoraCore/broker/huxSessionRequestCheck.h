#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QVariant>

/*!
 * What a client may ask of a new session, checked before the broker starts
 * anything for it: the session's size (each side 1 to LongestSide pixels, at
 * most maxPixels in all) and the client options whose form the broker knows:
 * "dpi", a number above 0 and at most HighestDpi, and "screen-size",
 * "WIDTHxHEIGHT" with each side 1 to LongestSide. Other options are the
 * session server's to judge.
 *
 * A session server allocates its pictures and encoder buffers by the
 * session's size: an unbounded size is memory any peer may claim.
 */
class TELVORACORE_TEST_EXPORT huxSessionRequestCheck
{
public:
    static constexpr int LongestSide = 8191;
    //! Well above any screen's (a 4x display of 240 dpi has 960).
    static constexpr double HighestDpi = 2000;

    explicit huxSessionRequestCheck(qint64 maxPixels);

    //! Why no session server is started for the request, in words for the
    //! client that say what is wrong and what is allowed; empty when the
    //! request is within bounds. Only numbers the broker parsed are repeated
    //! in the text, never the client's own words.
    QString refusal(const QSize &clientSize, const QMap<QString, QVariant> &options) const;

private:
    QString sizeRefusal(const QSize &clientSize) const;
    static QString dpiRefusal(const QVariant &dpi);
    static QString screenSizeRefusal(const QVariant &screenSize);

    const qint64 m_maxPixels;
};
