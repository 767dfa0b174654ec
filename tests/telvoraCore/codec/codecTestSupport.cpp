#include "codecTestSupport.h"

#include <QPainter>
#include <QProcess>

#include <cmath>
#include <limits>

namespace codecTest {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), qPrintable(process.errorString()));
        return false;
    }
    return true;
}

} // namespace codecTest
