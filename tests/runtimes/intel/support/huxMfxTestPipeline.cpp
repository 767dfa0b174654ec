#include "huxMfxTestPipeline.h"

#include "quickSyncStreamParameters_p.h"

#include <QThread>

#include <cstring>

namespace {

constexpr mfxU32 bitstreamSize = 0x100000;

mfxFrameSurface1 nv12Surface(const mfxFrameInfo &info, mfxU8 *start)
{
    mfxFrameSurface1 surface {};
    surface.Info = info;
    surface.Data.Y = start;
    surface.Data.UV = start + info.Width * info.Height;
    surface.Data.V = surface.Data.UV + 1;
    surface.Data.Pitch = info.Width;
    return surface;
}

mfxFrameSurface1 rgb4Surface(const mfxFrameInfo &info, mfxU8 *start)
{
    mfxFrameSurface1 surface {};
    surface.Info = info;
    surface.Data.B = start;
    surface.Data.G = start + 1;
    surface.Data.R = start + 2;
    surface.Data.A = start + 3;
    surface.Data.Pitch = mfxU16(info.Width * 4);
    return surface;
}

} // namespace

huxMfxTestPipeline::huxMfxTestPipeline(mfxIMPL implementation)
    : m_bitstreamBuffer(int(bitstreamSize), '\0')
{
    mfxVersion version {};
    version.Major = 1;
    version.Minor = 0;
    m_openStatus = m_session.Init(implementation, &version);
    m_decoder = std::make_unique<MFXVideoDECODE>(m_session);
    m_vpp = std::make_unique<MFXVideoVPP>(m_session);
    m_bitstream.Data = reinterpret_cast<mfxU8 *>(m_bitstreamBuffer.data());
    m_bitstream.MaxLength = bitstreamSize;
}

huxMfxTestPipeline::~huxMfxTestPipeline()
{
    if (m_decoderOpen)
        m_decoder->Close();
    if (m_vppOpen)
        m_vpp->Close();
    m_decoder.reset();
    m_vpp.reset();
    m_session.Close();
}

void huxMfxTestPipeline::append(const QByteArray &data, bool completeFrame)
{
    std::memmove(m_bitstream.Data, m_bitstream.Data + m_bitstream.DataOffset,
                 m_bitstream.DataLength);
    m_bitstream.DataOffset = 0;
    const mfxU32 taken =
        std::min<mfxU32>(m_bitstream.MaxLength - m_bitstream.DataLength, mfxU32(data.size()));
    std::memcpy(m_bitstream.Data + m_bitstream.DataLength, data.constData(), taken);
    m_bitstream.DataLength += taken;
    m_bitstream.DataFlag = completeFrame ? MFX_BITSTREAM_COMPLETE_FRAME : 0;
}

mfxStatus huxMfxTestPipeline::setUp()
{
    m_decodeParams = quickSyncStreamParameters::decoding();
    mfxStatus status = m_decoder->DecodeHeader(&m_bitstream, &m_decodeParams);
    if (status != MFX_ERR_NONE)
        return status;

    m_vppParams = quickSyncStreamParameters::processing(m_decodeParams.mfx.FrameInfo);

    mfxFrameAllocRequest decodeRequest {};
    mfxFrameAllocRequest vppRequests[2] {};
    status = m_decoder->QueryIOSurf(&m_decodeParams, &decodeRequest);
    if (status != MFX_ERR_NONE)
        return status;
    status = m_vpp->QueryIOSurf(&m_vppParams, vppRequests);
    if (status != MFX_ERR_NONE)
        return status;

    const int decodeCount = decodeRequest.NumFrameSuggested + vppRequests[0].NumFrameSuggested;
    const int decodeSize = decodeRequest.Info.Width * decodeRequest.Info.Height * 12 / 8;
    m_decodeMemory = QByteArray(decodeCount * decodeSize, '\0');
    m_decodeSurfaces.clear();
    for (int i = 0; i < decodeCount; ++i) {
        mfxU8 *start = reinterpret_cast<mfxU8 *>(m_decodeMemory.data()) + i * decodeSize;
        m_decodeSurfaces.push_back(nv12Surface(m_decodeParams.mfx.FrameInfo, start));
    }
    const mfxFrameAllocRequest &out = vppRequests[1];
    const int vppSize = out.Info.Width * out.Info.Height * 4;
    m_vppMemory = QByteArray(out.NumFrameSuggested * vppSize, '\0');
    m_vppSurfaces.clear();
    for (int i = 0; i < out.NumFrameSuggested; ++i) {
        mfxU8 *start = reinterpret_cast<mfxU8 *>(m_vppMemory.data()) + i * vppSize;
        m_vppSurfaces.push_back(rgb4Surface(m_vppParams.vpp.Out, start));
    }

    status = m_decoder->Init(&m_decodeParams);
    if (status != MFX_ERR_NONE)
        return status;
    m_decoderOpen = true;
    status = m_vpp->Init(&m_vppParams);
    if (status != MFX_ERR_NONE && status != MFX_WRN_PARTIAL_ACCELERATION)
        return status;
    m_vppOpen = true;
    return MFX_ERR_NONE;
}

int huxMfxTestPipeline::freeSurface(const std::vector<mfxFrameSurface1> &surfaces)
{
    for (size_t i = 0; i < surfaces.size(); ++i) {
        if (surfaces[i].Data.Locked == 0)
            return int(i);
    }
    return -1;
}

mfxStatus huxMfxTestPipeline::decode(bool drain, mfxSyncPoint *syncPoint)
{
    m_output = nullptr;
    for (;;) {
        const int index = freeSurface(m_decodeSurfaces);
        if (index < 0)
            return MFX_ERR_NOT_FOUND;
        *syncPoint = nullptr;
        mfxStatus status;
        for (;;) {
            status = m_decoder->DecodeFrameAsync(drain ? nullptr : &m_bitstream,
                                                 &m_decodeSurfaces[size_t(index)], &m_decoded,
                                                 syncPoint);
            if (status != MFX_WRN_DEVICE_BUSY || *syncPoint)
                break;
            ++m_busyAnswers;
            QThread::msleep(1);
        }
        if (status == MFX_ERR_MORE_SURFACE) {
            ++m_moreSurfaceAnswers;
            continue;
        }
        return status;
    }
}

mfxStatus huxMfxTestPipeline::decodePicture(bool drain)
{
    mfxSyncPoint syncPoint = nullptr;
    const mfxStatus status = decode(drain, &syncPoint);
    if (status < MFX_ERR_NONE || !syncPoint)
        return status;
    return process();
}

mfxStatus huxMfxTestPipeline::decodeNv12Picture(bool drain)
{
    mfxSyncPoint syncPoint = nullptr;
    const mfxStatus status = decode(drain, &syncPoint);
    if (status < MFX_ERR_NONE || !syncPoint)
        return status;
    return m_session.SyncOperation(syncPoint, 60000);
}

mfxStatus huxMfxTestPipeline::process()
{
    const int index = freeSurface(m_vppSurfaces);
    if (index < 0)
        return MFX_ERR_NOT_FOUND;
    mfxSyncPoint syncPoint = nullptr;
    mfxStatus status;
    for (;;) {
        status =
            m_vpp->RunFrameVPPAsync(m_decoded, &m_vppSurfaces[size_t(index)], nullptr, &syncPoint);
        if (status != MFX_WRN_DEVICE_BUSY || syncPoint)
            break;
        ++m_busyAnswers;
        QThread::msleep(1);
    }
    if (status != MFX_ERR_NONE)
        return status;
    status = m_session.SyncOperation(syncPoint, 60000);
    if (status == MFX_ERR_NONE)
        m_output = &m_vppSurfaces[size_t(index)];
    return status;
}

QImage huxMfxTestPipeline::outputPicture() const
{
    if (!m_output)
        return QImage();
    const mfxFrameInfo &info = m_output->Info;
    const mfxFrameData &data = m_output->Data;
    const uchar *start = data.B + info.CropY * data.Pitch + info.CropX * 4;
    return QImage(start, info.CropW, info.CropH, data.Pitch, QImage::Format_ARGB32).copy();
}

QByteArray huxMfxTestPipeline::decodedNv12() const
{
    if (!m_decoded)
        return QByteArray();
    const mfxFrameInfo &info = m_decoded->Info;
    const mfxFrameData &data = m_decoded->Data;
    QByteArray packed;
    packed.reserve(info.CropW * info.CropH * 3 / 2);
    for (int row = 0; row < info.CropH; ++row)
        packed.append(
            reinterpret_cast<const char *>(data.Y + (info.CropY + row) * data.Pitch + info.CropX),
            info.CropW);
    for (int row = 0; row < (info.CropH + 1) / 2; ++row)
        packed.append(reinterpret_cast<const char *>(data.UV + (info.CropY / 2 + row) * data.Pitch
                                                     + (info.CropX & ~1)),
                      (info.CropW + 1) & ~1);
    return packed;
}
