// The C entry points the SDK dispatcher looks up in the runtime it loads. The
// dispatcher refuses a runtime that lacks any of them, so every one is here;
// those this runtime does not offer answer MFX_ERR_UNSUPPORTED.

#pragma GCC visibility push(default)
#include <mfx/mfxvideo.h> // first: the other headers build on its types

#include <mfx/mfxenc.h>
#include <mfx/mfxpak.h>
#include <mfx/mfxplugin.h>
#include <mfx/mfxsession.h>

#include "huxMfxStandInCounters.h"
#pragma GCC visibility pop

#include "huxMfxCounters.h"
#include "huxMfxSession.h"

#include <chrono>
#include <thread>

namespace {

template<typename Call> mfxStatus withSession(mfxSession handle, Call call)
{
    std::unique_lock<std::mutex> guard;
    huxMfxSession *session = huxMfxSession::lock(handle, &guard);
    if (!session)
        return MFX_ERR_INVALID_HANDLE;
    return call(*session);
}

} // namespace

extern "C" {

HuxMfxStandInCounters huxMfxStandInCounters(void)
{
    return huxMfxCounters::snapshot();
}

// global functions

mfxStatus MFXInitEx(mfxInitParam par, mfxSession *session)
{
    return huxMfxSession::open(par, session);
}

mfxStatus MFXInit(mfxIMPL impl, mfxVersion *ver, mfxSession *session)
{
    mfxInitParam par = {};
    par.Implementation = impl;
    if (ver)
        par.Version = *ver;
    else
        par.Version = huxMfxSession::version();
    return huxMfxSession::open(par, session);
}

mfxStatus MFXClose(mfxSession session)
{
    return huxMfxSession::close(session);
}

mfxStatus MFXQueryIMPL(mfxSession session, mfxIMPL *impl)
{
    return withSession(session, [impl](huxMfxSession &s) {
        if (!impl)
            return MFX_ERR_NULL_PTR;
        *impl = s.implementation();
        return MFX_ERR_NONE;
    });
}

mfxStatus MFXQueryVersion(mfxSession session, mfxVersion *version)
{
    return withSession(session, [version](huxMfxSession &) {
        if (!version)
            return MFX_ERR_NULL_PTR;
        *version = huxMfxSession::version();
        return MFX_ERR_NONE;
    });
}

mfxStatus MFXVideoCORE_SyncOperation(mfxSession session, mfxSyncPoint syncp, mfxU32 wait)
{
    // tasks run when they are synchronised, so there is never anything to wait for,
    // unless a test plays a device that never finishes
    return withSession(session, [syncp, wait](huxMfxSession &s) {
        if (s.switches().stuckSync) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            return MFX_WRN_IN_EXECUTION;
        }
        return s.tasks().synchronize(syncp);
    });
}

// decoding

mfxStatus MFXVideoDECODE_DecodeHeader(mfxSession session, mfxBitstream *bs, mfxVideoParam *par)
{
    return withSession(session,
                       [&](huxMfxSession &) { return huxMfxDecoder::decodeHeader(bs, par); });
}

mfxStatus MFXVideoDECODE_QueryIOSurf(mfxSession session, mfxVideoParam *par,
                                     mfxFrameAllocRequest *request)
{
    return withSession(session,
                       [&](huxMfxSession &) { return huxMfxDecoder::queryIOSurf(par, request); });
}

mfxStatus MFXVideoDECODE_Init(mfxSession session, mfxVideoParam *par)
{
    return withSession(session, [&](huxMfxSession &s) { return s.decoder().init(par); });
}

mfxStatus MFXVideoDECODE_Reset(mfxSession session, mfxVideoParam *par)
{
    return withSession(session, [&](huxMfxSession &s) { return s.decoder().reset(par); });
}

mfxStatus MFXVideoDECODE_Close(mfxSession session)
{
    return withSession(session, [](huxMfxSession &s) { return s.decoder().close(); });
}

mfxStatus MFXVideoDECODE_DecodeFrameAsync(mfxSession session, mfxBitstream *bs,
                                          mfxFrameSurface1 *surface_work,
                                          mfxFrameSurface1 **surface_out, mfxSyncPoint *syncp)
{
    return withSession(session, [&](huxMfxSession &s) {
        return s.decoder().decodeFrameAsync(bs, surface_work, surface_out, syncp);
    });
}

// video processing

mfxStatus MFXVideoVPP_Query(mfxSession session, mfxVideoParam *in, mfxVideoParam *out)
{
    return withSession(session, [&](huxMfxSession &) { return huxMfxVpp::query(in, out); });
}

mfxStatus MFXVideoVPP_QueryIOSurf(mfxSession session, mfxVideoParam *par,
                                  mfxFrameAllocRequest request[2])
{
    return withSession(session,
                       [&](huxMfxSession &) { return huxMfxVpp::queryIOSurf(par, request); });
}

mfxStatus MFXVideoVPP_Init(mfxSession session, mfxVideoParam *par)
{
    return withSession(session, [&](huxMfxSession &s) { return s.vpp().init(par); });
}

mfxStatus MFXVideoVPP_Reset(mfxSession session, mfxVideoParam *par)
{
    return withSession(session, [&](huxMfxSession &s) { return s.vpp().reset(par); });
}

mfxStatus MFXVideoVPP_Close(mfxSession session)
{
    return withSession(session, [](huxMfxSession &s) { return s.vpp().close(); });
}

mfxStatus MFXVideoVPP_RunFrameVPPAsync(mfxSession session, mfxFrameSurface1 *in,
                                       mfxFrameSurface1 *out, mfxExtVppAuxData *,
                                       mfxSyncPoint *syncp)
{
    return withSession(session,
                       [&](huxMfxSession &s) { return s.vpp().runFrameAsync(in, out, syncp); });
}

// everything else this runtime does not offer

mfxStatus MFXJoinSession(mfxSession, mfxSession)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXDisjoinSession(mfxSession)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXSetPriority(mfxSession, mfxPriority)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXGetPriority(mfxSession, mfxPriority *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXDoWork(mfxSession)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoCORE_SetBufferAllocator(mfxSession, mfxBufferAllocator *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoCORE_SetFrameAllocator(mfxSession, mfxFrameAllocator *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoCORE_SetHandle(mfxSession, mfxHandleType, mfxHDL)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoCORE_GetHandle(mfxSession, mfxHandleType, mfxHDL *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoCORE_QueryPlatform(mfxSession, mfxPlatform *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_Query(mfxSession, mfxVideoParam *, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_QueryIOSurf(mfxSession, mfxVideoParam *, mfxFrameAllocRequest *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_Init(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_Reset(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_Close(mfxSession)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_GetVideoParam(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_GetEncodeStat(mfxSession, mfxEncodeStat *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENCODE_EncodeFrameAsync(mfxSession, mfxEncodeCtrl *, mfxFrameSurface1 *,
                                          mfxBitstream *, mfxSyncPoint *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoDECODE_Query(mfxSession, mfxVideoParam *, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoDECODE_GetVideoParam(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoDECODE_GetDecodeStat(mfxSession, mfxDecodeStat *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoDECODE_SetSkipMode(mfxSession, mfxSkipMode)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoDECODE_GetPayload(mfxSession, mfxU64 *, mfxPayload *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoVPP_GetVideoParam(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoVPP_GetVPPStat(mfxSession, mfxVPPStat *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoVPP_RunFrameVPPAsyncEx(mfxSession, mfxFrameSurface1 *, mfxFrameSurface1 *,
                                         mfxFrameSurface1 **, mfxSyncPoint *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoUSER_Register(mfxSession, mfxU32, const mfxPlugin *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoUSER_Unregister(mfxSession, mfxU32)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoUSER_GetPlugin(mfxSession, mfxU32, mfxPlugin *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoUSER_ProcessFrameAsync(mfxSession, const mfxHDL *, mfxU32, const mfxHDL *, mfxU32,
                                         mfxSyncPoint *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_Query(mfxSession, mfxVideoParam *, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_QueryIOSurf(mfxSession, mfxVideoParam *, mfxFrameAllocRequest *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_Init(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_Reset(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_Close(mfxSession)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_GetVideoParam(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoENC_ProcessFrameAsync(mfxSession, mfxENCInput *, mfxENCOutput *, mfxSyncPoint *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_Query(mfxSession, mfxVideoParam *, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_QueryIOSurf(mfxSession, mfxVideoParam *, mfxFrameAllocRequest[2])
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_Init(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_Reset(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_Close(mfxSession)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_GetVideoParam(mfxSession, mfxVideoParam *)
{
    return MFX_ERR_UNSUPPORTED;
}
mfxStatus MFXVideoPAK_ProcessFrameAsync(mfxSession, mfxPAKInput *, mfxPAKOutput *, mfxSyncPoint *)
{
    return MFX_ERR_UNSUPPORTED;
}

} // extern "C"
