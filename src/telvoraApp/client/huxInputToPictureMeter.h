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
 * The time from a user's input to the moment the picture that answers it is
 * on the screen, as the client sees it: from the input to the end of the
 * view's drawing of that picture (the window system has it then).
 *
 * The server sends a picture only when the window changed, so the first
 * picture that arrives after an input given while the window stood still is
 * the input's answer; the first showing of the newest picture after that
 * arrival shows it. Inputs given while pictures keep coming say nothing (the
 * next picture was on its way anyway) and are not measured.
 *
 * An input given while an earlier one waits for its answer belongs to the
 * same burst (a press and a key together, quick typing) when it comes within
 * twice the usual answer time (the median so far, at least StillMs) of it, or
 * once the answer arrived: the first input of a burst is measured. A later
 * one means that the earlier input had no answer to show (a click on
 * nothing, a key the window ignores): the later one is measured instead, so
 * that its answer is not taken for the earlier one's.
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
    //! A picture arriving later than this after the input is not taken as its answer.
    static constexpr qint64 AnswerMs = 2000;

    //! An input that asks the served window for a reaction (a press, a key, the wheel).
    void inputSent(qint64 nowMs);
    //! A new picture reached the client (decoded, handed to the view).
    void pictureArrived(qint64 nowMs);
    /*!
     * The view showed its newest picture. When that ends an input's wait, the
     * input's time is taken and returned; otherwise -1.
     */
    qint64 pictureShown(qint64 nowMs);

    bool hasMeasurement() const { return !m_samples.isEmpty(); }
    //! The median of the last Samples inputs' times; 0 without any.
    double medianMs() const;

private:
    //! How long after a waiting input another one still belongs to its burst.
    qint64 burstMs() const;

    QList<qint64> m_samples; // oldest first
    qint64 m_lastPictureMs = -1;
    qint64 m_pendingInputMs = -1; // the input waiting for its answer
    bool m_answerArrived = false; // its answer came and waits to be shown
};
