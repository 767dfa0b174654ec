#include "huxResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the tree's registration function where it is
// used, so it must be used outside any namespace.
static void registerResourceTrees()
{
    Q_INIT_RESOURCE(stylesheets);
    Q_INIT_RESOURCE(languages);
    Q_INIT_RESOURCE(qml);
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(web);
}

namespace huxResources {

void initialize()
{
    registerResourceTrees();
}

} // namespace huxResources
