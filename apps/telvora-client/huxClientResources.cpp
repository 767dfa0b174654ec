#include "huxClientResources.h"

#include "telvoraClientProgramLogging.h"

#include <QDir>
#include <QLibrary>

namespace huxClientResources {

bool load(const QString &programDirectory)
{
    // "lib" beside the program's folder in the build tree; the installed
    // library folder, which may lie elsewhere (lib/<architecture>)
    QStringList candidates = {
        QDir::cleanPath(programDirectory + QStringLiteral("/../lib/huxRsc")),
    };
    const QString installed =
        QDir::cleanPath(programDirectory + QStringLiteral("/" HUX_LIBDIR_FROM_BINDIR "/huxRsc"));
    if (!candidates.contains(installed))
        candidates.append(installed);
    candidates.append(QStringLiteral("huxRsc"));
    for (const QString &candidate : candidates) {
        // By the major version (libhuxRsc.so.1): an installation may come
        // without the unversioned link, which only serves building against it.
        // A QLibrary does not unload its library when it is destroyed.
        QLibrary library(candidate, QStringLiteral(HUX_RSC_SOVERSION));
        if (library.load()) {
            qCDebug(lcTelvoraClient) << "Resources loaded from" << library.fileName();
            return true;
        }
    }
    qCWarning(lcTelvoraClient) << "resource library huxRsc not found: running without "
                                  "translations, style sheet and splash picture";
    return false;
}

} // namespace huxClientResources
