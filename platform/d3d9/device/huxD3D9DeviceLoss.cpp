#include "huxD3D9DeviceLoss.h"

#include <QMutex>

namespace {
struct LossState
{
    QMutex mutex;
    quint64 generation = 0;
    bool lasting = false;
};

LossState &lossState()
{
    static LossState state;
    return state;
}
} // namespace

void huxD3D9DeviceLoss::begin()
{
    LossState &state = lossState();
    QMutexLocker locker(&state.mutex);
    ++state.generation;
    state.lasting = true;
}

void huxD3D9DeviceLoss::end()
{
    LossState &state = lossState();
    QMutexLocker locker(&state.mutex);
    state.lasting = false;
}

quint64 huxD3D9DeviceLoss::currentGeneration()
{
    LossState &state = lossState();
    QMutexLocker locker(&state.mutex);
    return state.generation;
}

HRESULT huxD3D9DeviceLoss::cooperativeLevel(quint64 deviceGeneration)
{
    LossState &state = lossState();
    QMutexLocker locker(&state.mutex);
    if (deviceGeneration == state.generation)
        return D3D_OK;
    return state.lasting ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
}

HRESULT huxD3D9DeviceLoss::creationLevel()
{
    LossState &state = lossState();
    QMutexLocker locker(&state.mutex);
    return state.lasting ? D3DERR_DEVICELOST : D3D_OK;
}
