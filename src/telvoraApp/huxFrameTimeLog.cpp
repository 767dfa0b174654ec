#include "huxFrameTimeLog.h"

#include <ctime>

// debug lines only when asked for: a line per frame
Q_LOGGING_CATEGORY(lcTelvoraFrames, "telvora.frames", QtInfoMsg)

const QLoggingCategory &huxFrameTimeLog::category()
{
    return lcTelvoraFrames();
}

qint64 huxFrameTimeLog::nowUs()
{
    // the clock of every process on the machine (QElapsedTimer's reference
    // may be another)
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
