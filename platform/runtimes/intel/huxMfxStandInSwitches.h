#pragma once

// The environment variables the Intel media runtime stand-in reads when a
// session is opened (see README.md), so that tests can set and clear them.
namespace huxMfxStandInSwitch {

inline constexpr char allowHardware[] = "HUX_MFX_STANDIN_ALLOW_HARDWARE"; // "1"
inline constexpr char deviceBusy[] = "HUX_MFX_STANDIN_DEVICE_BUSY"; // N answers
inline constexpr char moreSurface[] = "HUX_MFX_STANDIN_MORE_SURFACE"; // N answers
inline constexpr char keepLocked[] = "HUX_MFX_STANDIN_KEEP_LOCKED"; // N surfaces
inline constexpr char decodeError[] = "HUX_MFX_STANDIN_DECODE_ERROR"; // N[:status]
inline constexpr char stuckSync[] = "HUX_MFX_STANDIN_STUCK_SYNC"; // "1"

//! Every switch, for clearing them between test cases.
inline constexpr const char *all[] = { allowHardware, deviceBusy,  moreSurface,
                                       keepLocked,    decodeError, stuckSync };

} // namespace huxMfxStandInSwitch
