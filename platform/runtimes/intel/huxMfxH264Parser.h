#pragma once

#include "huxMfxStreamInfo.h"

#include <cstdint>

struct AVCodecContext;
struct AVCodecParserContext;

// libavcodec's H.264 parser, used two ways:
// - accessUnitSize() finds where the first access unit of a byte range ends
//   without keeping any of the bytes, so the caller decides what to consume;
// - inspect() reads the headers of one whole access unit and remembers the
//   sequence and picture parameter sets for the next ones.
class huxMfxH264Parser
{
public:
    huxMfxH264Parser();
    ~huxMfxH264Parser();
    huxMfxH264Parser(const huxMfxH264Parser &) = delete;
    huxMfxH264Parser &operator=(const huxMfxH264Parser &) = delete;

    bool isValid() const { return m_inspector && m_context; }

    // Bytes of the first access unit in data: up to the start of the next
    // one; all of them when rangeEndsUnit; 0 when its end is not in data yet.
    int accessUnitSize(const uint8_t *data, int size, bool rangeEndsUnit);

    // True when the access unit holds a slice whose parameter sets are known.
    bool inspect(const uint8_t *data, int size, huxMfxStreamInfo *info);

private:
    AVCodecParserContext *m_inspector = nullptr;
    AVCodecContext *m_context = nullptr;
    AVCodecContext *m_splitterContext = nullptr;
};
