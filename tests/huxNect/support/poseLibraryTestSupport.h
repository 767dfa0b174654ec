#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The outside programs the pose-library tests check our files with.
namespace poseLibraryTestSupport {

struct ProgramResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// runs `program` to its end (at most 30 s)
ProgramResult run(const QString &program, const QStringList &arguments);

// xmllint --noout: true when the file is well-formed XML
ProgramResult xmllint(const QString &path);

// tests/huxNect/support/pose_library.py with `command` ("dump", "write")
ProgramResult poseLibraryScript(const QString &command, const QString &path);

} // namespace poseLibraryTestSupport
