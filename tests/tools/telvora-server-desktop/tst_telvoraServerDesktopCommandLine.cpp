// The command line of the demo session server, run as a program: the usage
// on request, and a refusal with its reason and exit code 1 for whatever it
// does not know or misses; and a start without a display, said in one line.

#include "huxTestProgram.h"

#include <QtTest>

using namespace testSupport;

class tst_telvoraServerDesktopCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void noDisplayIsSaidInOneLine();
};

void tst_telvoraServerDesktopCommandLine::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedText");

    const QStringList serverBase { QStringLiteral("--size"), QStringLiteral("320x200"),
                                   QStringLiteral("--port"), QStringLiteral("1") };
    QTest::newRow("server --help")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("usage: telvora-server-desktop --size WxH --port N");
    QTest::newRow("server -h") << QStringList { QStringLiteral("-h") } << 0
                               << QStringLiteral("usage: telvora-server-desktop");
    QTest::newRow("server stray argument") << serverBase + QStringList { QStringLiteral("stray") }
                                           << 1 << QStringLiteral("Unexpected argument \"stray\"");
    // a client's option value that the reader takes for a stray: one line, escaped
    QTest::newRow("server stray client value")
        << serverBase + QStringList { QStringLiteral("--debug"), QStringLiteral("x\n\x1b[2J\"y") }
        << 1 << QStringLiteral("Unexpected argument \"x\\n\\u001B[2J\\\"y\"");
    QTest::newRow("server unknown encoder")
        << serverBase + QStringList { QStringLiteral("--encoder"), QStringLiteral("h265") } << 1
        << QStringLiteral("Unknown video encoder \"h265\" (known: x264TestEncoder");
    QTest::newRow("server without size")
        << QStringList { QStringLiteral("--port"), QStringLiteral("1") } << 1
        << QStringLiteral("Missing or bad --size");
}

void tst_telvoraServerDesktopCommandLine::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedText);
    verifyCommandLine(QStringLiteral(TELVORA_SERVER_PROGRAM), arguments, exitCode, expectedText);
}

// Qt's window system would abort the program with a message over several
// lines; the session's log (the broker keeps the server's output) gets one
// timed line, and the usage without a display still works.
void tst_telvoraServerDesktopCommandLine::noDisplayIsSaidInOneLine()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));

    huxTestProgram server;
    server.setEnvironment(environment);
    QVERIFY(server.start(QStringLiteral(TELVORA_SERVER_PROGRAM),
                         { QStringLiteral("--size"), QStringLiteral("320x200"),
                           QStringLiteral("--port"), QStringLiteral("1") }));
    QCOMPARE(server.waitForExit(30000), 4);
    const QStringList lines = server.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QRegularExpression(QStringLiteral(
                 "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} C \\S+: No display is "
                 "reachable: DISPLAY is not set\\. telvora-server-desktop shows its window"))),
             qPrintable(lines.first()));

    huxTestProgram help;
    help.setEnvironment(environment);
    QVERIFY(help.start(QStringLiteral(TELVORA_SERVER_PROGRAM), { QStringLiteral("--help") }));
    QCOMPARE(help.waitForExit(30000), 0);
}

QTEST_GUILESS_MAIN(tst_telvoraServerDesktopCommandLine)
#include "tst_telvoraServerDesktopCommandLine.moc"
