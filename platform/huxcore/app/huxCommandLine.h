#pragma once

#include "huxcore_export.h"

#include <QList>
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

// An option a program reads besides the framework's: its name with its
// leading "--", whether a value follows it, and for the usage text the
// value's name and a description.
struct HUXCORE_EXPORT Option
{
    QString name;
    bool takesValue = false;
    QString valueName;
    QString description;

    static Option switchOption(const QString &name, const QString &description = QString());
    static Option valueOption(const QString &name, const QString &valueName,
                              const QString &description = QString());
};

//! Which of the framework's options (huxCommandLine::opt) a parser knows.
enum class FrameworkOptions {
    All, //!< every one, besides the program's own
    ProgramListed, //!< only those the program lists among its options
};

class ParserPrivate;

/*!
 * The one command-line reader of the suite's programs. It reads an argument
 * list (the first argument is the program) left to right:
 *
 * - a word beginning with "-" names an option; its name is the word without
 *   its leading dashes, so "-help" and "--help" name the same option;
 *   "--option=value" gives the value in the same word;
 * - a switch (the framework's "--debug", "--no-app-check",
 *   "--quiet-app-check" and the program's switches) takes no value;
 * - a program that reads only some of the framework's options lists them
 *   with its own (FrameworkOptions::ProgramListed): the others are unknown;
 * - any other known option takes the next argument as its value, unless that
 *   argument names another known option; given last, or followed by a known
 *   option, it is present without a value;
 * - an option the reader does not know takes the next argument as its value
 *   unless that argument begins with "-" (the session server's "--key value"
 *   pairs);
 * - every other word is a positional argument.
 *
 * Option names passed to the accessors carry their leading "--".
 */
//! The option's name without its leading dashes ("--port" gives "port").
HUXCORE_EXPORT QString optionName(const QString &option);

/*!
 * The argument list as a log may show it: the program and every option's
 * name as given, and the values of the options in shownOptions (named with
 * their dashes); every other word, a value ("--patient-id Doe^John", or
 * "--query=...") or a positional argument, becomes "<hidden>", since values
 * name patients, studies and series. A word counts as a value when it
 * follows an option, as the parser's unknown options take one. Quote the
 * result (huxLogText) before it goes into a line.
 */
HUXCORE_EXPORT QStringList argumentsForLog(const QStringList &arguments,
                                           const QStringList &shownOptions = {});

class HUXCORE_EXPORT Parser
{
public:
    //! Reads programOptions and the framework's options of huxCommandLine::opt.
    explicit Parser(const QStringList &arguments, const QList<Option> &programOptions = {},
                    FrameworkOptions frameworkOptions = FrameworkOptions::All);
    ~Parser();

    // Whether the option was given.
    bool isSet(const QString &option) const;
    // The last value given for the option; a null text when the option is
    // absent, an empty one for a switch that is present or an option given
    // last without its value.
    QString value(const QString &option) const;
    // The first value given for the option, from whichever occurrence has
    // one; a null text when the option is absent or has no value (the
    // client program's rule).
    QString firstValue(const QString &option) const;
    // Every value given for the option, in the order given.
    QStringList values(const QString &option) const;
    // How often the option was given, with or without its value; 0 when absent.
    int occurrences(const QString &option) const;
    // The options given that the parser does not know (see FrameworkOptions),
    // as given ("--no-such-option").
    QStringList unknownOptions() const;
    // The words that stand where an option belongs.
    QStringList positionalArguments() const;

private:
    Q_DISABLE_COPY(Parser)
    QScopedPointer<ParserPrivate> d;
};

} // namespace huxCommandLine
