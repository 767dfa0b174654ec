#include "huxClientResources.h"

#include "telvoraClientProgramLogging.h"

#include <QDir>
#include <QLibrary>

namespace huxClientResources {

bool load(const QString &programDirectory)
{
    const QStringList candidates = {
        QDir::cleanPath(programDirectory + QStringLiteral("/../lib/huxRsc")),
        QStringLiteral("huxRsc"),
    };
    for (const QString &candidate : candidates) {
        // a QLibrary does not unload its library when it is destroyed
        QLibrary library(candidate);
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
