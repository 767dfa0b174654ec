#include "huxSkeletonInteractionState_p.h"

#include <QAtomicInt>

namespace {
constexpr int interactiveBit = 0x100;
QAtomicInt word { huxSkeletonInteractionState::Default };

bool has(int bits)
{
    return (word.loadAcquire() & bits) == bits;
}
} // namespace

void huxSkeletonInteractionState::setInteractive(bool interactive)
{
    if (interactive)
        word.fetchAndOrRelease(interactiveBit);
    else
        word.fetchAndAndRelease(~interactiveBit);
}

void huxSkeletonInteractionState::setStateActive(State state, bool active)
{
    if (active)
        word.fetchAndOrRelease(state);
    else
        word.fetchAndAndRelease(~int(state));
}

void huxSkeletonInteractionState::reset()
{
    word.storeRelease(Default);
}

bool huxSkeletonInteractionState::interactive()
{
    return has(interactiveBit);
}

bool huxSkeletonInteractionState::inDefaultState()
{
    const int bits = word.loadAcquire();
    return (bits & Default) || ((bits & LeftDefault) && (bits & RightDefault));
}

bool huxSkeletonInteractionState::inIntermediateState()
{
    return has(IntermediateLeft) || has(IntermediateRight);
}

bool huxSkeletonInteractionState::inDefaultLeftState()
{
    return has(LeftDefault);
}

bool huxSkeletonInteractionState::inDefaultRightState()
{
    return has(RightDefault);
}

bool huxSkeletonInteractionState::inIntermediateLeftState()
{
    return has(IntermediateLeft);
}

bool huxSkeletonInteractionState::inIntermediateRightState()
{
    return has(IntermediateRight);
}
