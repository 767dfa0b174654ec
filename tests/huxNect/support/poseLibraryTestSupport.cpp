#include "poseLibraryTestSupport.h"

#include <QProcess>

namespace poseLibraryTestSupport {

ProgramResult run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ProgramResult result;
    result.finished = process.waitForFinished(30000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

ProgramResult xmllint(const QString &path)
{
    return run(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
}

ProgramResult poseLibraryScript(const QString &command, const QString &path)
{
    return run(QStringLiteral("python3"),
               { QStringLiteral(HUX_POSE_LIBRARY_SCRIPT), command, path });
}

} // namespace poseLibraryTestSupport
