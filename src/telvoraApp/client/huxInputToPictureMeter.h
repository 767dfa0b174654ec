#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include <QList>
#include <QtGlobal>

/*!
 * The time from a user's input to the picture that answers it, as the client
 * sees it: the server sends a picture only when the window changed, so the
 * first picture after an input given while the window stood still is the
 * input's answer. Inputs given while pictures keep coming say nothing (the
 * next picture was on its way anyway) and are not measured.
 *
 * Keeps the last inputs' times; the median of them is what the user feels.
 * Times are milliseconds of one monotonic clock. GUI thread only.
 */
class huxInputToPictureMeter
{
public:
    //! The inputs whose times make the median.
    static constexpr int Samples = 15;
    //! The window counts as standing still when no picture came for this long.
    static constexpr qint64 StillMs = 100;
    //! A picture later than this after the input is not taken as its answer.
    static constexpr qint64 AnswerMs = 2000;

    //! An input that asks the served window for a reaction (a press, a key, the wheel).
    void inputSent(qint64 nowMs);
    //! A new picture reached the client's view.
    void pictureArrived(qint64 nowMs);

    bool hasMeasurement() const { return !m_samples.isEmpty(); }
    //! The median of the last Samples inputs' times; 0 without any.
    double medianMs() const;

private:
    QList<qint64> m_samples; // oldest first
    qint64 m_lastPictureMs = -1;
    qint64 m_pendingInputMs = -1;
};
