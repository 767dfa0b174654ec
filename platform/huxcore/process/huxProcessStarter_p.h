#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

#include "huxProcessStarter.h"

#include <QByteArray>
#include <QProcess>

class huxProcessStarterPrivate
{
    Q_DECLARE_PUBLIC(huxProcessStarter)
public:
    huxProcessStarterPrivate(huxProcessStarter *q, const QString &name, const QString &programPath,
                             bool captureOutput);

    void onReadyRead();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    // emits each complete line of the pending output; with flushAll also the
    // unterminated rest
    void emitLines(bool flushAll);

    huxProcessStarter *q_ptr;
    const QString name;
    const QString programPath;
    const bool captureOutput;
    QProcess *process;
    QByteArray pendingOutput;
};
