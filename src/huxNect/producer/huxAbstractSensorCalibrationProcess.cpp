#include "huxAbstractSensorCalibrationProcess.h"

huxAbstractSensorCalibrationProcess::huxAbstractSensorCalibrationProcess()
    : huxAbstractProcess(nullptr)
{ }

huxAbstractSensorCalibrationProcess::huxAbstractSensorCalibrationProcess(
    const huxAbstractSensorCalibrationProcess &other)
    : huxAbstractProcess(other)
{ }

huxAbstractSensorCalibrationProcess::~huxAbstractSensorCalibrationProcess() = default;
