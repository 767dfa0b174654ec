#pragma once

#include "huxcore_export.h"

#include <QString>

namespace hux {

//! The user documentation of remote application streaming: a file in the
//! "doc" folder beside the running program. It may not exist.
HUXCORE_EXPORT QString telvoraStreamingDocumentationFilePath();

} // namespace hux
