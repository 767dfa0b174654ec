#pragma once

#include <QCoreApplication>

namespace testSupport {

/*!
 * Enough turns of the event loop for a view that asks for its next paint in
 * every paint to draw again many times: tests of views that must stay idle
 * run it and then count the paints.
 */
inline void runEventLoopTurns()
{
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace testSupport
