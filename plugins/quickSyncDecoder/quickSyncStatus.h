#pragma once

#include <mfx/mfxcommon.h>

#include <QString>

/*!
 * Texts of the Intel Media SDK's status codes and implementation values,
 * for the decoder's log.
 */
namespace quickSyncStatus {

//! The text of an SDK status, "Error code <n>" for one not in the SDK's list.
QString text(mfxStatus status);

//! Logs the text of a failed SDK call as a warning, under the caller's file and line.
void logFailure(mfxStatus status, const char *file, int line);

//! The implementation in use: its kind, its interface and the audio flag.
QString implementationText(mfxIMPL implementation);

} // namespace quickSyncStatus
