#pragma once

#include "huxcore_export.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>

/*!
 * The command-line options that every program of the suite understands, and
 * a parser that reads them from an argument list.
 */
namespace huxCommandLine {

// Option names, each with its leading "--".
namespace opt {
HUXCORE_EXPORT QString appName(); // value: the application name to run under
HUXCORE_EXPORT QString orgName(); // value: the organisation name to run under
HUXCORE_EXPORT QString initPath(); // value: folder of the settings files
HUXCORE_EXPORT QString dbPath(); // value: folder of the databases
HUXCORE_EXPORT QString debug(); // switch: verbose diagnostics
HUXCORE_EXPORT QString encoder(); // value: video encoder type name
HUXCORE_EXPORT QString roomId(); // value: room the program serves
HUXCORE_EXPORT QString noAppCheck(); // switch: skip the single-instance check
HUXCORE_EXPORT QString quietAppCheck(); // switch: no message when another instance runs
HUXCORE_EXPORT QString patientId(); // value: patient to open
HUXCORE_EXPORT QString studyUid(); // value: study to open
HUXCORE_EXPORT QString seriesUid(); // value: series to open
HUXCORE_EXPORT QString displayList(); // value: display list to apply
HUXCORE_EXPORT QString redirectAnnotationsToFile(); // value: file that receives annotations
} // namespace opt

class ParserPrivate;

/*!
 * Reads the options of huxCommandLine::opt from an argument list (the first
 * argument is the program). An option's value is the argument after it (or
 * the text after "=" in "--option=value"). Arguments the parser does not
 * know are skipped.
 */
class HUXCORE_EXPORT Parser
{
public:
    explicit Parser(const QStringList &arguments);
    ~Parser();

    // Whether the option (name with its "--") was given.
    bool isSet(const QString &option) const;
    // The last value given for the option; a null text when the option is
    // absent, an empty one for a switch that is present.
    QString value(const QString &option) const;

private:
    Q_DISABLE_COPY(Parser)
    QScopedPointer<ParserPrivate> d;
};

} // namespace huxCommandLine
