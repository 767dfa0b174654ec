#pragma once

#include "huxapp_export.h"

#include <QString>

/*!
 * Start-up services of the suite's programs: the log and the framework's
 * meta-types. The command line is read with huxCommandLine::Parser.
 */
class HUXAPP_EXPORT huxApplication
{
public:
    /*!
     * Sends every message of the process to standard error and, appended, to
     * the file logFileName in huxStorage::logDirectory(); an empty name gives
     * "<application name>.log". Each line carries time, level, category and
     * text; warnings and worse also carry source file, line and function.
     * Call once, after the application object exists; thread-safe afterwards.
     */
    static void initializeLogging(const QString &logFileName);
    //! The log file initializeLogging() writes to; empty before.
    static QString logFilePath();

    //! Registers the framework's types for queued connections.
    static void registerHuxMetaTypes();

private:
    huxApplication() = delete;
};
