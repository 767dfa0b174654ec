// The span of set pixels on one row of a mask. Private to the library.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>

namespace huxcv {
namespace detail {

// The first column from x on, before `end`, where the row is set (`end`
// when there is none): eight bytes at a time across background.
inline int firstSet(const uchar *row, int x, int end)
{
    for (; x + 8 <= end; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, sizeof word);
        if (word != 0)
            break;
    }
    while (x < end && row[x] == 0)
        ++x;
    return x;
}

// The first column from x on, before `end`, where the row is 0 (`end` when
// there is none): eight bytes at a time across set ones.
inline int firstUnset(const uchar *row, int x, int end)
{
    constexpr std::uint64_t onesInEveryByte = 0x0101010101010101ull;
    constexpr std::uint64_t highBitInEveryByte = 0x8080808080808080ull;
    for (; x + 8 <= end; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, sizeof word);
        // true when one of the eight bytes is 0
        if (((word - onesInEveryByte) & ~word & highBitInEveryByte) != 0)
            break;
    }
    while (x < end && row[x] != 0)
        ++x;
    return x;
}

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
