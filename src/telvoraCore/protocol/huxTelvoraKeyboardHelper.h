#pragma once

#include "telvoraCore_export.h"

#include <Qt>

// Conversions between Qt key codes and UCS-4 code points for the keys that
// have a character: the control keys with one, printable ASCII and the
// Latin-1 supplement. Letters lose their case: both 'a' and 'A' give the key
// A, and the key A gives 'a'; the Shift modifier carries the case.
namespace huxTelvoraKeyboardHelper {

// Qt::Key_unknown when the code point has no key.
TELVORACORE_EXPORT Qt::Key keyFromUcs4(unsigned int ucs4);
// 0 when the key has no character.
TELVORACORE_EXPORT unsigned int ucs4FromKey(Qt::Key key);

} // namespace huxTelvoraKeyboardHelper
