#pragma once

#include "huxapp_export.h"

#include <QString>
#include <QStringList>

/*!
 * Start-up services of the suite's programs: the log, the framework's
 * meta-types and lookups in the program's command line.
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

    //! Whether an argument after the program equals option (case-sensitive).
    static bool applicationArgumentsContain(const QString &option);
    //! The argument after the first one equal to option; empty when there is
    //! none (also when the option is the last argument, which has no value).
    static QString applicationArgumentsValue(const QString &option);

    //! The same lookups in a given argument list (the first is the program);
    //! argumentsValue() gives fallback where the other gives an empty text.
    static bool argumentsContain(const QStringList &arguments, const QString &option);
    static QString argumentsValue(const QStringList &arguments, const QString &option,
                                  const QString &fallback = QString());

private:
    huxApplication() = delete;
};
