#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "huxNect_export.h"

/*!
 * What sensor workers may know of the skeleton data controller from their
 * own threads: whether interactive mode is on and which of the states that
 * matter to them are active. The controller writes it in the GUI thread;
 * workers read a consistent recent value from any thread (one atomic word).
 * With no controller it reads as not interactive, in DEFAULT.
 */
class HUXNECT_TEST_EXPORT huxSkeletonInteractionState
{
public:
    enum State {
        Default = 0x01,
        LeftDefault = 0x02,
        RightDefault = 0x04,
        IntermediateLeft = 0x08,
        IntermediateRight = 0x10
    };

    // GUI thread (the controller)
    static void setInteractive(bool interactive);
    static void setStateActive(State state, bool active);
    static void reset();

    // any thread
    static bool interactive();
    static bool inDefaultState();
    static bool inIntermediateState();
    static bool inDefaultLeftState();
    static bool inDefaultRightState();
    static bool inIntermediateLeftState();
    static bool inIntermediateRightState();
};
