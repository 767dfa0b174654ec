#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// The span of set pixels on one row of a mask.

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>

namespace huxcv {
namespace detail {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the first byte of a row is the lowest byte of a word read from it");

// The index, 0 to 7, of the lowest byte of `bytes` that has a bit set;
// `bytes` is not 0.
inline int lowestByteSet(std::uint64_t bytes)
{
    return __builtin_ctzll(bytes) / 8;
}

// The first column from x on, before `end`, where the row is set (`end`
// when there is none): eight bytes at a time across background.
inline int firstSet(const uchar *row, int x, int end)
{
    for (; x + 8 <= end; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, sizeof word);
        if (word != 0)
            return x + lowestByteSet(word);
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
        // the high bit of the first byte that is 0 is set, and no bit before it
        const std::uint64_t zero = (word - onesInEveryByte) & ~word & highBitInEveryByte;
        if (zero != 0)
            return x + lowestByteSet(zero);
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
