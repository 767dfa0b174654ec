#include "huxCommandLine.h"

#include <QtTest>

using namespace huxCommandLine;

class tst_huxCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void programOptions_data();
    void programOptions();
    void argumentsForLog_data();
    void argumentsForLog();
};

void tst_huxCommandLine::value_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");

    const QStringList serverLine { "telvora-server-desktop",
                                   "--size",
                                   "1344x756",
                                   opt::roomId(),
                                   "",
                                   opt::noAppCheck(),
                                   opt::quietAppCheck(),
                                   opt::appName(),
                                   "Workstation",
                                   opt::encoder(),
                                   "h264",
                                   "--clientVersion",
                                   "124" };
    QTest::newRow("value") << serverLine << opt::appName() << true << "Workstation";
    QTest::newRow("value after unknown options") << serverLine << opt::encoder() << true << "h264";
    QTest::newRow("empty value") << serverLine << opt::roomId() << true << "";
    QTest::newRow("switch") << serverLine << opt::quietAppCheck() << true << "";
    QTest::newRow("absent") << serverLine << opt::orgName() << false << QString();
    QTest::newRow("absent switch") << serverLine << opt::debug() << false << QString();
    QTest::newRow("with =") << QStringList { "broker", opt::dbPath() + "=/var/lib/x" }
                            << opt::dbPath() << true << "/var/lib/x";
    QTest::newRow("last one wins")
        << QStringList { "broker", opt::initPath(), "/a", opt::initPath(), "/b" } << opt::initPath()
        << true << "/b";
    QTest::newRow("value missing at the end")
        << QStringList { "broker", opt::orgName() } << opt::orgName() << true << "";
    QTest::newRow("program name only")
        << QStringList { "broker" } << opt::appName() << false << QString();
}

void tst_huxCommandLine::value()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(QString, value);

    const Parser parser(arguments);
    QTEST(parser.isSet(option), "set");
    QCOMPARE(parser.value(option), value);
    QCOMPARE(parser.value(option).isNull(), value.isNull());
}

// A program's own options beside the framework's: how each word is read.
void tst_huxCommandLine::programOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<QStringList>("portValues");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QStringList>("positional");
    QTest::addColumn<bool>("programListed"); // only the framework options the program lists
    QTest::addColumn<int>("portOccurrences"); // with or without a value

    const QStringList none;
    QTest::newRow("switch and value") << QStringList { "--verbose", "--port", "80" }
                                      << QStringList { "80" } << true << none << none << false << 1;
    QTest::newRow("every value in order")
        << QStringList { "--port", "1", "--port=2" } << QStringList { "1", "2" } << false << none
        << none << false << 2;
    QTest::newRow("a known option takes what follows, even a dashed word")
        << QStringList { "--port", "-5", "--verbose" } << QStringList { "-5" } << true << none
        << none << false << 1;
    QTest::newRow("a known option never takes another known option")
        << QStringList { "--port", "--verbose" } << none << true << none << none << false << 1;
    QTest::newRow("known option last has no value")
        << QStringList { "--verbose", "--port" } << none << true << none << none << false << 1;
    QTest::newRow("single dash names the same option")
        << QStringList { "-verbose", "-port", "3" } << QStringList { "3" } << true << none << none
        << false << 1;
    QTest::newRow("unknown option takes a plain word")
        << QStringList { "--dpi", "96", "--port", "4" } << QStringList { "4" } << false
        << QStringList { "--dpi" } << none << false << 1;
    // a client option given as a switch alone must not swallow the next option
    QTest::newRow("unknown option before an option")
        << QStringList { "--flag", "--verbose", "--port", "5" } << QStringList { "5" } << true
        << QStringList { "--flag" } << none << false << 1;
    QTest::newRow("stray words") << QStringList { "stray", "--verbose", "more", "-", "--" } << none
                                 << true << none << QStringList { "stray", "more", "-", "--" }
                                 << false << 0;
    // a program that reads only some of the framework's options
    QTest::newRow("framework option the program lists")
        << QStringList { opt::patientId(), "P1", "--port", "6" } << QStringList { "6" } << false
        << none << none << true << 1;
    QTest::newRow("framework option the program does not list")
        << QStringList { opt::debug(), opt::encoder(), "x264", "--port", "7" }
        << QStringList { "7" } << false << QStringList { opt::debug(), opt::encoder() } << none
        << true << 1;
    // every occurrence counts, also one whose value is missing
    QTest::newRow("a port without its value between two with one")
        << QStringList { "--port", "1", "--port", "--verbose", "-port=3" }
        << QStringList { "1", "3" } << true << none << none << false << 3;
}

void tst_huxCommandLine::programOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, programListed);

    const QList<Option> options { Option::switchOption(QStringLiteral("--verbose")),
                                  Option::valueOption(QStringLiteral("--port"),
                                                      QStringLiteral("port")),
                                  Option::valueOption(opt::patientId(), QStringLiteral("id")) };
    const Parser parser(QStringList { QStringLiteral("program") } + arguments, options,
                        programListed ? FrameworkOptions::ProgramListed : FrameworkOptions::All);
    QTEST(parser.values(QStringLiteral("--port")), "portValues");
    QTEST(parser.occurrences(QStringLiteral("--port")), "portOccurrences");
    QTEST(parser.isSet(QStringLiteral("--verbose")), "verbose");
    QTEST(parser.unknownOptions(), "unknown");
    QTEST(parser.positionalArguments(), "positional");
}

void tst_huxCommandLine::argumentsForLog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("expected");

    const QString h = QStringLiteral("<hidden>");
    QTest::newRow("patient, study and series hidden")
        << QStringList { "telvora-client", opt::patientId(), "Doe^John", opt::studyUid(),
                         "1.2.3",          opt::seriesUid(), "1.2.3.4" }
        << QStringList()
        << QStringList {
               "telvora-client", opt::patientId(), h, opt::studyUid(), h, opt::seriesUid(), h
           };
    QTest::newRow("join id and host shown, query hidden")
        << QStringList { "telvora-client",
                         "--join",
                         "12345678",
                         "--hostname",
                         "broker",
                         "--query",
                         "telvora://x?studyuid=1.2.3&patient=Doe" }
        << QStringList { "--join", "--hostname" }
        << QStringList { "telvora-client", "--join",  "12345678", "--hostname",
                         "broker",         "--query", h };
    QTest::newRow("value in the option's word")
        << QStringList { "telvora-client", "--patient-id=Doe^John", "--port=2562" }
        << QStringList { "--port" }
        << QStringList { "telvora-client", "--patient-id=" + h, "--port=2562" };
    QTest::newRow("switches kept, strays hidden")
        << QStringList { "telvora-client", "--no-dialog", "--fullscreen", "Doe^John", "stray" }
        << QStringList() << QStringList { "telvora-client", "--no-dialog", "--fullscreen", h, h };
    QTest::newRow("a shown option's value only right after it")
        << QStringList { "telvora-client", "--join", "--patient-id", "Doe" }
        << QStringList { "-join" } << QStringList { "telvora-client", "--join", "--patient-id", h };
    QTest::newRow("program alone")
        << QStringList { "telvora-client" } << QStringList() << QStringList { "telvora-client" };
}

void tst_huxCommandLine::argumentsForLog()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, expected);
    QCOMPARE(huxCommandLine::argumentsForLog(arguments, shown), expected);
}

QTEST_GUILESS_MAIN(tst_huxCommandLine)
#include "tst_huxCommandLine.moc"
