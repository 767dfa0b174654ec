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
    // Emits each complete line of the pending output, and pieces of a line
    // grown longer than maxLineBytes(); with flushAll also the unterminated
    // rest.
    void emitLines(bool flushAll);
    // Emits pendingOutput[from, to) as one text; false when a receiver
    // deleted the starter.
    bool emitText(int from, int to);

    huxProcessStarter *q_ptr;
    const QString name;
    const QString programPath;
    const bool captureOutput;
    QProcess *process;
    QByteArray pendingOutput;
    // pendingOutput's first scannedBytes bytes hold no line break: each byte
    // is searched once, however long the line
    int scannedBytes = 0;
};
