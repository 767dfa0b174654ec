#include "huxCommandLine.h"

#include <QHash>

namespace huxCommandLine {

namespace opt {
QString appName()
{
    return QStringLiteral("--app-name");
}
QString orgName()
{
    return QStringLiteral("--org-name");
}
QString initPath()
{
    return QStringLiteral("--init-path");
}
QString dbPath()
{
    return QStringLiteral("--db-path");
}
QString debug()
{
    return QStringLiteral("--debug");
}
QString encoder()
{
    return QStringLiteral("--encoder");
}
QString roomId()
{
    return QStringLiteral("--room-id");
}
QString noAppCheck()
{
    return QStringLiteral("--no-app-check");
}
QString quietAppCheck()
{
    return QStringLiteral("--quiet-app-check");
}
QString patientId()
{
    return QStringLiteral("--patient-id");
}
QString studyUid()
{
    return QStringLiteral("--study-uid");
}
QString seriesUid()
{
    return QStringLiteral("--series-uid");
}
QString displayList()
{
    return QStringLiteral("--display-list");
}
QString redirectAnnotationsToFile()
{
    return QStringLiteral("--redirect-annotations-to-file");
}
} // namespace opt

Option Option::switchOption(const QString &name, const QString &description)
{
    return Option { name, false, QString(), description };
}

Option Option::valueOption(const QString &name, const QString &valueName,
                           const QString &description)
{
    return Option { name, true, valueName, description };
}

QString optionName(const QString &option)
{
    int dashes = 0;
    while (dashes < option.size() && option.at(dashes) == QLatin1Char('-'))
        ++dashes;
    return option.mid(dashes);
}

namespace {

// "-" and "--" alone name no option
bool isOptionWord(const QString &argument)
{
    return argument.startsWith(QLatin1Char('-')) && !optionName(argument).isEmpty();
}

QList<Option> frameworkOptions()
{
    QList<Option> options;
    for (const QString &name : { opt::debug(), opt::noAppCheck(), opt::quietAppCheck() })
        options.append(Option::switchOption(name));
    for (const QString &name :
         { opt::appName(), opt::orgName(), opt::initPath(), opt::dbPath(), opt::encoder(),
           opt::roomId(), opt::patientId(), opt::studyUid(), opt::seriesUid(), opt::displayList(),
           opt::redirectAnnotationsToFile() })
        options.append(Option::valueOption(name, QStringLiteral("value")));
    return options;
}

} // namespace

class ParserPrivate
{
public:
    enum Kind { Unknown, Switch, TakesValue };

    Kind kindOf(const QString &name) const { return kinds.value(name, Unknown); }
    void read(const QStringList &arguments);

    QHash<QString, Kind> kinds; // by name without dashes
    QHash<QString, QStringList> valuesByName; // present options, each with its values
    QHash<QString, int> occurrences; // how often each present option was given
    QStringList unknownOptions;
    QStringList positionalArguments;
};

void ParserPrivate::read(const QStringList &arguments)
{
    for (int index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (!isOptionWord(argument)) {
            positionalArguments.append(argument);
            continue;
        }
        const int assign = argument.indexOf(QLatin1Char('='));
        const QString name = optionName(assign < 0 ? argument : argument.left(assign));
        const Kind kind = kindOf(name);
        if (kind == Unknown)
            unknownOptions.append(assign < 0 ? argument : argument.left(assign));
        QStringList &values = valuesByName[name];
        ++occurrences[name];
        if (assign >= 0) {
            if (kind != Switch)
                values.append(argument.mid(assign + 1));
            continue;
        }
        const bool hasNext = index + 1 < arguments.size();
        // a value never names another option the reader knows
        if (kind == TakesValue && hasNext && kindOf(optionName(arguments.at(index + 1))) == Unknown)
            values.append(arguments.at(++index));
        else if (kind == Unknown && hasNext && !isOptionWord(arguments.at(index + 1)))
            values.append(arguments.at(++index));
    }
}

Parser::Parser(const QStringList &arguments, const QList<Option> &programOptions,
               FrameworkOptions framework)
    : d(new ParserPrivate)
{
    const QList<Option> known =
        framework == FrameworkOptions::All ? frameworkOptions() + programOptions : programOptions;
    for (const Option &option : known)
        d->kinds.insert(optionName(option.name),
                        option.takesValue ? ParserPrivate::TakesValue : ParserPrivate::Switch);
    d->read(arguments);
}

Parser::~Parser() = default;

bool Parser::isSet(const QString &option) const
{
    return d->valuesByName.contains(optionName(option));
}

QString Parser::value(const QString &option) const
{
    const auto found = d->valuesByName.constFind(optionName(option));
    if (found == d->valuesByName.constEnd())
        return QString();
    return found->isEmpty() ? QStringLiteral("") : found->last();
}

QString Parser::firstValue(const QString &option) const
{
    const QStringList given = values(option);
    return given.isEmpty() ? QString() : given.first();
}

QStringList Parser::values(const QString &option) const
{
    return d->valuesByName.value(optionName(option));
}

int Parser::occurrences(const QString &option) const
{
    return d->occurrences.value(optionName(option));
}

QStringList Parser::unknownOptions() const
{
    return d->unknownOptions;
}

QStringList Parser::positionalArguments() const
{
    return d->positionalArguments;
}

QStringList argumentsForLog(const QStringList &arguments, const QStringList &shownOptions)
{
    const QString hidden = QStringLiteral("<hidden>");
    const auto isShown = [&shownOptions](const QString &optionWord) {
        for (const QString &shown : shownOptions) {
            if (optionName(shown) == optionName(optionWord))
                return true;
        }
        return false;
    };
    QStringList forLog;
    forLog.reserve(arguments.size());
    bool valueShown = false; // of the word after the option before
    for (int index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (index == 0) {
            forLog.append(argument); // the program
        } else if (isOptionWord(argument)) {
            const int assign = argument.indexOf(QLatin1Char('='));
            const QString option = assign < 0 ? argument : argument.left(assign);
            valueShown = assign < 0 && isShown(option);
            if (assign < 0 || isShown(option))
                forLog.append(argument);
            else
                forLog.append(option + QLatin1Char('=') + hidden);
            continue;
        } else {
            forLog.append(valueShown ? argument : hidden);
        }
        valueShown = false;
    }
    return forLog;
}

} // namespace huxCommandLine
