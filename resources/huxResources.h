#pragma once

#include "huxRsc_export.h"

/*!
 * The suite's compiled resources: style sheets, images, translations, QML
 * documents and the login page, in five trees below ":/".
 *
 * Loading the library registers every tree with Qt's resource system;
 * unloading it unregisters them. A process that links the library instead of
 * loading it may call initialize() to be sure the trees are registered.
 */
namespace huxResources {

// Registers the five trees again (style sheets, translations, QML, images,
// web). A tree that is already registered stays registered once, so calling
// this any number of times changes nothing.
HUXRSC_EXPORT void initialize();

} // namespace huxResources
