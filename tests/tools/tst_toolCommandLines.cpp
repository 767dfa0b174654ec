// The command lines of the broker and of the demo session server, run as
// programs: the usage on request, and a refusal with its reason and exit
// code 1 for whatever they do not know.

#include <QProcess>
#include <QtTest>

namespace {

constexpr int RunMs = 30000;

struct programRun
{
    int exitCode = -1;
    QString output; // standard output and standard error together
};

programRun run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    programRun result;
    // a program that takes such a command line and goes on running is a failure too
    if (!process.waitForFinished(RunMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.output = QString::fromLocal8Bit(process.readAll());
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace

class tst_toolCommandLines : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
};

void tst_toolCommandLines::commandLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedText");

    const QString broker = QStringLiteral(TELVORA_BROKER_PROGRAM);
    const QString server = QStringLiteral(TELVORA_SERVER_PROGRAM);
    const QStringList serverBase { QStringLiteral("--size"), QStringLiteral("320x200"),
                                   QStringLiteral("--port"), QStringLiteral("1") };

    QTest::newRow("broker --help")
        << broker << QStringList { QStringLiteral("--help") } << 0 << QStringLiteral("--port");
    QTest::newRow("broker unknown option")
        << broker << QStringList { QStringLiteral("--no-such-option") } << 1
        << QStringLiteral("Unknown option 'no-such-option'");
    QTest::newRow("broker stray argument")
        << broker
        << QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("stray") }
        << 1 << QStringLiteral("Unexpected argument stray");
    QTest::newRow("broker unknown encoder")
        << broker << QStringList { QStringLiteral("--encoder"), QStringLiteral("h265") } << 1
        << QStringLiteral("Unknown video encoder \"h265\" (known: x264TestEncoder");

    QTest::newRow("server --help")
        << server << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("usage: telvora-server-desktop --size WxH --port N");
    QTest::newRow("server -h") << server << QStringList { QStringLiteral("-h") } << 0
                               << QStringLiteral("usage: telvora-server-desktop");
    QTest::newRow("server stray argument")
        << server << QStringList(serverBase) + QStringList { QStringLiteral("stray") } << 1
        << QStringLiteral("Unexpected argument \"stray\"");
    QTest::newRow("server unknown encoder")
        << server
        << QStringList(serverBase)
            + QStringList { QStringLiteral("--encoder"), QStringLiteral("h265") }
        << 1 << QStringLiteral("Unknown video encoder \"h265\" (known: x264TestEncoder");
    QTest::newRow("server without size")
        << server << QStringList { QStringLiteral("--port"), QStringLiteral("1") } << 1
        << QStringLiteral("Missing or bad --size");
}

void tst_toolCommandLines::commandLine()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedText);

    const programRun result = run(program, arguments);
    QVERIFY2(result.output.contains(expectedText), qPrintable(result.output));
    QCOMPARE(result.exitCode, exitCode);
}

QTEST_GUILESS_MAIN(tst_toolCommandLines)
#include "tst_toolCommandLines.moc"
