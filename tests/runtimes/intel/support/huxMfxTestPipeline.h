#pragma once

#include <mfx/mfxvideo++.h>

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

// Drives the SDK through its dispatcher in the order the Quick Sync decoder
// plug-in does: read the header, size and allocate NV12 decode surfaces and
// RGB4 processing surfaces in one block each, decode a frame into the first
// unlocked surface, convert it, wait on the sync point. Device-busy answers
// are retried after 1 ms with the same surface; more-surface answers take the
// next unlocked surface.
class huxMfxTestPipeline
{
public:
    explicit huxMfxTestPipeline(mfxIMPL implementation = MFX_IMPL_AUTO_ANY);
    ~huxMfxTestPipeline();
    huxMfxTestPipeline(const huxMfxTestPipeline &) = delete;
    huxMfxTestPipeline &operator=(const huxMfxTestPipeline &) = delete;

    mfxStatus openStatus() const { return m_openStatus; }
    MFXVideoSession &session() { return m_session; }
    MFXVideoDECODE &decoder() { return *m_decoder; }
    mfxBitstream &bitstream() { return m_bitstream; }

    // appends behind the unread bytes, as complete frames or as a plain byte stream
    void append(const QByteArray &data, bool completeFrame = true);

    mfxStatus setUp(); // header, surfaces, decoder and processing
    // one picture; MFX_ERR_NOT_FOUND when no unlocked surface is left
    mfxStatus decodePicture(bool drain = false);
    // one picture into an NV12 surface, waited for without the processing
    mfxStatus decodeNv12Picture(bool drain = false);
    // converts the last decoded picture once more into a free processing surface
    mfxStatus processAgain() { return m_decoded ? process() : MFX_ERR_NOT_INITIALIZED; }

    const mfxVideoParam &decodeParams() const { return m_decodeParams; }
    const mfxVideoParam &vppParams() const { return m_vppParams; }
    std::vector<mfxFrameSurface1> &decodeSurfaces() { return m_decodeSurfaces; }
    std::vector<mfxFrameSurface1> &vppSurfaces() { return m_vppSurfaces; }
    mfxFrameSurface1 *decodedSurface() const { return m_decoded; }
    mfxFrameSurface1 *output() const { return m_output; }
    QImage outputPicture() const; // the crop rectangle of the output, as ARGB32
    // the crop rectangle of the last decoded surface as packed NV12: its
    // luma rows, then its interleaved chroma rows, without padding
    QByteArray decodedNv12() const;

    int busyAnswers() const { return m_busyAnswers; }
    int moreSurfaceAnswers() const { return m_moreSurfaceAnswers; }

private:
    static int freeSurface(const std::vector<mfxFrameSurface1> &surfaces);
    // a picture into a free decode surface; its sync point, null without one
    mfxStatus decode(bool drain, mfxSyncPoint *syncPoint);
    mfxStatus process();

    MFXVideoSession m_session;
    // the wrappers take the session handle when they are made: after Init()
    std::unique_ptr<MFXVideoDECODE> m_decoder;
    std::unique_ptr<MFXVideoVPP> m_vpp;
    mfxStatus m_openStatus;
    QByteArray m_bitstreamBuffer;
    mfxBitstream m_bitstream {};
    mfxVideoParam m_decodeParams {};
    mfxVideoParam m_vppParams {};
    QByteArray m_decodeMemory;
    QByteArray m_vppMemory;
    std::vector<mfxFrameSurface1> m_decodeSurfaces;
    std::vector<mfxFrameSurface1> m_vppSurfaces;
    mfxFrameSurface1 *m_decoded = nullptr;
    mfxFrameSurface1 *m_output = nullptr;
    bool m_decoderOpen = false;
    bool m_vppOpen = false;
    int m_busyAnswers = 0;
    int m_moreSurfaceAnswers = 0;
};
