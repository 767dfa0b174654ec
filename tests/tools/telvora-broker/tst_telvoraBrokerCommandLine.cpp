// The command line of the broker, run as a program: the usage on request,
// and a refusal with its reason and exit code 1 for whatever it does not know;
// and what its start says at the default level.

#include "brokerRun.h"
#include "huxTestProgram.h"
#include "testPorts.h"

#include <QtTest>

class tst_telvoraBrokerCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void startNamesNoProgramNobodyAskedFor();
};

void tst_telvoraBrokerCommandLine::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("broker --help")
        << QStringList { QStringLiteral("--help") } << 0 << QStringLiteral("--port");
    QTest::newRow("broker --help names the encoders")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("Video encoder every session server uses: x264TestEncoder (H.264");
    QTest::newRow("broker unknown option")
        << QStringList { QStringLiteral("--no-such-option") } << 1
        << QStringLiteral("Unknown option 'no-such-option'");
    QTest::newRow("broker stray argument")
        << QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("stray") }
        << 1 << QStringLiteral("Unexpected argument stray");
    QTest::newRow("broker unknown encoder")
        << QStringList { QStringLiteral("--encoder"), QStringLiteral("h265") } << 1
        << QStringLiteral("Unknown video encoder \"h265\" (known: x264TestEncoder");
}

void tst_telvoraBrokerCommandLine::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedText);
    verifyCommandLine(QStringLiteral(TELVORA_BROKER_PROGRAM), arguments, exitCode, expectedText);
}

void tst_telvoraBrokerCommandLine::startNamesNoProgramNobodyAskedFor()
{
    // its session server folder holds the desktop server alone, as a machine
    // without tablet sessions
    brokerRun broker;
    QVERIFY2(broker.start(unusedPort(), 1), qPrintable(broker.output()));
    QVERIFY2(!broker.output().contains(QLatin1String("telvora-server-tablet")),
             qPrintable(broker.output()));
}

QTEST_GUILESS_MAIN(tst_telvoraBrokerCommandLine)
#include "tst_telvoraBrokerCommandLine.moc"
