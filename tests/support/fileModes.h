#pragma once

#include <QString>

#include <sys/types.h>

namespace testSupport {

//! The permission bits (07777) of what is at path, a link itself rather than
//! what it points to; 0 when nothing is there.
mode_t modeOf(const QString &path);

} // namespace testSupport
