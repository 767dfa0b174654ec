#pragma once

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_nvcuvid.h>

#include <memory>

class huxCuvidVideoParserPrivate;

// A CUVID H.264 video parser. It splits Annex-B input of any packetisation
// into pictures with libavcodec's parser and calls back synchronously, as the
// vendor parser does: the sequence callback before the first picture and on
// every change of the sequence (0 fails the parse, a value above 1 sets the
// number of decode surfaces the picture indices cycle through), the decode
// callback per picture in decoding order, and the display callback per
// picture in display order as soon as the stream's reordering lets it go
// (0 from either fails the parse). The display order is the one libavcodec's
// H.264 decoder gives out, which the parser runs beside the callbacks for
// nothing else; a sequence whose picture order follows its frame numbers
// (pic_order_cnt_type 2, as encoders write it for streams without B-frames)
// shows each picture right after its decode callback, without that second
// decoder. A picture is complete when the next one starts, so without
// CUVID_PKT_ENDOFPICTURE a picture is delivered by the call that brings the
// start of the following one; CUVID_PKT_ENDOFSTREAM delivers the last
// picture, shows every picture still held back and starts a new stream.
class huxCuvidVideoParser
{
public:
    static CUresult validate(const CUVIDPARSERPARAMS &params);

    explicit huxCuvidVideoParser(const CUVIDPARSERPARAMS &params);
    ~huxCuvidVideoParser();
    huxCuvidVideoParser(const huxCuvidVideoParser &) = delete;
    huxCuvidVideoParser &operator=(const huxCuvidVideoParser &) = delete;

    // opens libavcodec's parser
    CUresult open();
    CUresult parse(const CUVIDSOURCEDATAPACKET &packet);

private:
    std::unique_ptr<huxCuvidVideoParserPrivate> d;
};
