#pragma once

#include <QString>

/*!
 * Choice of the GPU for decoding, with the CUDA driver API: the device with
 * the highest peak throughput (multiprocessors x cores per multiprocessor x
 * clock rate), leaving out devices whose compute mode admits no context.
 *
 * The driver must have been initialised (cuInit). Unlike the CUDA samples'
 * helper this one never ends the program: without a usable device it
 * returns -1 and says why.
 */
namespace cudaDeviceSelection {

//! The ordinal of the fastest usable device; -1, with the reason in *error, when there is none.
int highestThroughputDevice(QString *error);

//! CUDA cores per multiprocessor of a compute capability; unknown ones count as the newest known.
int coresPerMultiprocessor(int major, int minor);

} // namespace cudaDeviceSelection
