// The span of set pixels on one row of a mask. Private to the library.
#pragma once

#include <opencv2/core.hpp>

namespace huxcv {
namespace detail {

// Finds the first and last non-zero pixel of `row` in columns c0 to c1 - 1.
// Returns false, leaving both alone, when there is none.
inline bool findSetSpan(const uchar *row, int c0, int c1, int &first, int &last)
{
    int x = c0;
    while (x < c1 && row[x] == 0)
        ++x;
    if (x == c1)
        return false;
    first = x;
    last = c1 - 1;
    while (row[last] == 0)
        --last;
    return true;
}

} // namespace detail
} // namespace huxcv
