#include "huxCommandLine.h"

#include <QCommandLineParser>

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

namespace {

QString withoutDashes(const QString &option)
{
    QString name = option;
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    return name;
}

} // namespace

class ParserPrivate
{
public:
    QCommandLineParser parser;
};

Parser::Parser(const QStringList &arguments)
    : d(new ParserPrivate)
{
    const QStringList switches { opt::debug(), opt::noAppCheck(), opt::quietAppCheck() };
    const QStringList valueOptions { opt::appName(),
                                     opt::orgName(),
                                     opt::initPath(),
                                     opt::dbPath(),
                                     opt::encoder(),
                                     opt::roomId(),
                                     opt::patientId(),
                                     opt::studyUid(),
                                     opt::seriesUid(),
                                     opt::displayList(),
                                     opt::redirectAnnotationsToFile() };
    for (const QString &option : switches)
        d->parser.addOption(QCommandLineOption(withoutDashes(option)));
    for (const QString &option : valueOptions)
        d->parser.addOption(
            QCommandLineOption(withoutDashes(option), QString(), QStringLiteral("value")));
    d->parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    // Unknown options belong to other parts of the program, so parse()'s
    // verdict is of no use here; a known option without its value reads as
    // present with an empty value.
    d->parser.parse(arguments);
}

Parser::~Parser() = default;

bool Parser::isSet(const QString &option) const
{
    return d->parser.isSet(withoutDashes(option));
}

QString Parser::value(const QString &option) const
{
    const QString name = withoutDashes(option);
    if (!d->parser.isSet(name))
        return QString();
    const QStringList values = d->parser.values(name);
    return values.isEmpty() ? QStringLiteral("") : values.last();
}

} // namespace huxCommandLine
