#include "huxMfxH264Parser.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

AVCodecContext *parserContext()
{
    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    if (context) {
        context->codec_type = AVMEDIA_TYPE_VIDEO;
        context->codec_id = AV_CODEC_ID_H264;
        context->ticks_per_frame = 2; // H.264 timing counts fields
    }
    return context;
}

} // namespace

huxMfxH264Parser::huxMfxH264Parser()
    : m_inspector(av_parser_init(AV_CODEC_ID_H264))
    , m_context(parserContext())
    , m_splitterContext(parserContext())
{
    if (m_inspector)
        m_inspector->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    // The splitter starts without parameter sets each time, so its header
    // parsing of later access units complains; those complaints say nothing.
    if (m_splitterContext)
        m_splitterContext->log_level_offset = AV_LOG_TRACE;
}

huxMfxH264Parser::~huxMfxH264Parser()
{
    av_parser_close(m_inspector);
    avcodec_free_context(&m_context);
    avcodec_free_context(&m_splitterContext);
}

int huxMfxH264Parser::accessUnitSize(const uint8_t *data, int size, bool rangeEndsUnit)
{
    if (!data || size <= 0)
        return 0;

    // A fresh parser per call: after an unfinished unit the parser would hold
    // the bytes itself, and the caller keeps them in its bitstream instead.
    AVCodecParserContext *splitter = av_parser_init(AV_CODEC_ID_H264);
    if (!splitter || !m_splitterContext) {
        av_parser_close(splitter);
        return 0;
    }
    uint8_t *unit = nullptr;
    int unitSize = 0;
    av_parser_parse2(splitter, m_splitterContext, &unit, &unitSize, data, size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    av_parser_close(splitter);

    if (unitSize > 0 && unitSize <= size)
        return unitSize;
    return rangeEndsUnit ? size : 0;
}

bool huxMfxH264Parser::inspect(const uint8_t *data, int size, huxMfxStreamInfo *info)
{
    if (!isValid() || !data || size <= 0)
        return false;

    // the parser reports a size only after it parsed a slice header
    m_inspector->coded_width = m_inspector->coded_height = 0;
    m_context->framerate = AVRational { 0, 1 };
    uint8_t *unit = nullptr;
    int unitSize = 0;
    av_parser_parse2(m_inspector, m_context, &unit, &unitSize, data, size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (m_inspector->coded_width <= 0 || m_inspector->coded_height <= 0)
        return false;

    info->codedWidth = m_inspector->coded_width;
    info->codedHeight = m_inspector->coded_height;
    info->width = m_inspector->width;
    info->height = m_inspector->height;
    info->format = AVPixelFormat(m_inspector->format);
    info->profile = m_context->profile;
    info->level = m_context->level;
    info->frameRateNumerator = m_context->framerate.num;
    info->frameRateDenominator = m_context->framerate.den;
    info->fieldCoded = m_inspector->picture_structure == AV_PICTURE_STRUCTURE_TOP_FIELD
        || m_inspector->picture_structure == AV_PICTURE_STRUCTURE_BOTTOM_FIELD;
    info->bottomFieldFirst =
        m_inspector->field_order == AV_FIELD_BB || m_inspector->field_order == AV_FIELD_BT;
    return true;
}
