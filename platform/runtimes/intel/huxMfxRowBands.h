#pragma once

#include <functional>

// Splits the rows of a picture into bands and runs work on each band, the
// bands side by side on the machine's cores: the calling thread takes the
// first band, a thread started for the call each further one, and the call
// returns when every band is done. Bands have at least minimumRows rows, so
// a small picture stays on the calling thread. work(first, end) handles the
// rows [first, end) and must touch nothing another band writes.
namespace huxMfxRowBands {

void run(int rows, int minimumRows, const std::function<void(int first, int end)> &work);

} // namespace huxMfxRowBands
