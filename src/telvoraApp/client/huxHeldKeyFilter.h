#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "telvoraApp_export.h"

#include <QHash>

class QEvent;

/*!
 * Tells a deliberate press of a key from one that a key held down (or stuck)
 * repeats. X repeats a held key as a release and a press; Qt marks the press
 * as repeated only when it finds both in its queue, which on a busy machine
 * it may not. So a press counts as held too when the same key was pressed or
 * released less than QuietMs before, by the window system's clock; events
 * without a time (sent by a program) count as held only when Qt marks them.
 *
 * Feed it the key presses, shortcut overrides and releases of the window it
 * watches; an event seen again (as it goes from the focused widget to its
 * parents, or as the press after its shortcut override) gets the same answer.
 */
class TELVORAAPP_TEST_EXPORT huxHeldKeyFilter
{
public:
    static constexpr unsigned long QuietMs = 150;

    //! True for a press (or shortcut override) of a held key; false for anything else.
    bool isHeldPress(const QEvent *event);

private:
    QHash<int, unsigned long> m_lastEvent; // key -> time of its last press or release
    // the event last judged: time, key, and whether it was a release
    unsigned long m_judgedTime = 0;
    int m_judgedKey = 0;
    bool m_judgedRelease = false;
    bool m_judgedHeld = false;
};
