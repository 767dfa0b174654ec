#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the quickSyncDecoder API. It may change without notice.
//

#include <mfx/mfxstructures.h>

/*!
 * The parameters of the two components the decoder sets up for a stream: the
 * H.264 decoder, writing NV12 pictures to system memory with one frame in
 * flight, and the video processing that converts each decoded picture, at
 * its size, to RGB4 (bytes B, G, R, A) in system memory.
 *
 * The tests of the Intel runtime stand-in drive the runtime with these
 * parameters too, so that they ask of it what the decoder asks.
 */
namespace quickSyncStreamParameters {

//! The decoder's parameters before DecodeHeader() completes them from the stream.
inline mfxVideoParam decoding()
{
    mfxVideoParam parameters {};
    parameters.mfx.CodecId = MFX_CODEC_AVC;
    parameters.AsyncDepth = 1;
    parameters.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    return parameters;
}

//! The frame description the video processing takes from the decoded stream.
inline void copyFrameInfo(const mfxFrameInfo &from, mfxFrameInfo *to)
{
    to->FourCC = from.FourCC;
    to->Width = from.Width;
    to->Height = from.Height;
    to->CropX = from.CropX;
    to->CropY = from.CropY;
    to->CropW = from.CropW;
    to->CropH = from.CropH;
    to->FrameRateExtN = from.FrameRateExtN;
    to->FrameRateExtD = from.FrameRateExtD;
    to->PicStruct = from.PicStruct;
}

//! The video processing of pictures decoded as `decoded` describes them.
inline mfxVideoParam processing(const mfxFrameInfo &decoded)
{
    mfxVideoParam parameters {};
    copyFrameInfo(decoded, &parameters.vpp.In);
    copyFrameInfo(decoded, &parameters.vpp.Out);
    parameters.vpp.Out.FourCC = MFX_FOURCC_RGB4;
    parameters.IOPattern = MFX_IOPATTERN_IN_SYSTEM_MEMORY | MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    return parameters;
}

} // namespace quickSyncStreamParameters
