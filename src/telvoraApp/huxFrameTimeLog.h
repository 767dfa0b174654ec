#pragma once

#include "telvoraApp_export.h"

#include <QLoggingCategory>
#include <QtGlobal>

/*!
 * When each frame passed each stage of its way from the host's window to the
 * client's screen, for finding where the time of a session goes: debug lines
 * of the category "telvora.frames", which are off unless turned on
 * (QT_LOGGING_RULES="telvora.frames.debug=true"; the session servers take it
 * from their broker's environment).
 *
 * Times are microseconds of the system's monotonic clock (CLOCK_MONOTONIC),
 * which all processes of a machine share, so the lines of a session server and
 * of its client on the same machine can be put side by side. A frame is known
 * by the number the server gives it (its frame packet's id). The lines:
 *
 * - session server, host: "texture <generation> rendered <start> <end>": the
 *   host rendered its window into the shared texture, which then has that
 *   generation;
 * - session server, video worker: "frame <id> of texture <generation> grab
 *   <start> encode <start> <end>": the tick began the grab (with the look at
 *   whether the picture changed) at the first time, the encoding ran from the
 *   second to the third;
 * - client, receiver: "frame <id> received <time>": the packet was read whole;
 * - client, decoder: "frame <id> handed over <time>": its picture (the newest
 *   of a batch) is in the view's record;
 * - client, view: "frame <id> shown <start> <end>": the view began drawing the
 *   picture at start, and at end the window system had it;
 * - client, session window: "input to picture <ms> ms": one input's time to
 *   the picture that answered it, as the statistics count it.
 */
namespace huxFrameTimeLog {

TELVORAAPP_EXPORT const QLoggingCategory &category();
//! The lines are wanted (cheap enough for every frame).
inline bool isOn()
{
    return category().isDebugEnabled();
}
//! Microseconds of the monotonic clock.
TELVORAAPP_EXPORT qint64 nowUs();

} // namespace huxFrameTimeLog
