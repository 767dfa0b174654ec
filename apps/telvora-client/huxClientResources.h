#pragma once

#include <QString>

/*!
 * The suite's resource library huxRsc holds the client's translations
 * (":/languages"), its style sheet (":/stylesheets.qss") and its splash
 * picture. The program does not link it: it loads it at start-up, from the
 * "lib" folder beside the program's folder, from the installed library folder
 * or from the library search path, and keeps it loaded. Without it the
 * program runs untranslated and unstyled.
 */
namespace huxClientResources {

// Loads the library, whose trees register themselves; false (with a warning)
// when it is found nowhere.
bool load(const QString &programDirectory);

} // namespace huxClientResources
