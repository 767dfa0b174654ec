// The log of the demo session server, run as a program by hand with a
// loopback client it admits: the broker keeps what the server writes as the
// session's log, so each line carries its time, and the figures of the
// client's pings, one a second, are left to "--debug".

#include "huxTestProgram.h"
#include "serverTestSupport.h"
#include "testPorts.h"

#include "PingPacket.h"
#include "StudyPacket.h"
#include "huxAdmissionSecret.h"

#include <QtTest>

using namespace testSupport;

namespace {

constexpr int StartMs = 20000;
const QRegularExpression TimedLine(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ([DIWCF]) \\S+: "));

} // namespace

class tst_telvoraServerDesktopLog : public QObject
{
    Q_OBJECT

private slots:
    void sessionLog_data();
    void sessionLog();
};

void tst_telvoraServerDesktopLog::sessionLog_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("debugLines");

    QTest::newRow("default") << QStringList() << false;
    QTest::newRow("--debug") << QStringList { QStringLiteral("--debug") } << true;
}

void tst_telvoraServerDesktopLog::sessionLog()
{
    QFETCH(QStringList, options);
    QFETCH(bool, debugLines);

    const quint16 port = unusedPort();
    QVERIFY(port);
    // the client's secret, in a file of the user's own
    const QByteArray secret = huxAdmissionSecret::generate();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString admissionFile = folder.filePath(QStringLiteral("admitted"));
    QVERIFY(writeAdmissionFile(admissionFile, { secret }));

    huxTestProgram server;
    QVERIFY(server.start(QStringLiteral(TELVORA_SERVER_PROGRAM),
                         QStringList { QStringLiteral("--size"), QStringLiteral("320x200"),
                                       QStringLiteral("--admission-file"), admissionFile,
                                       QStringLiteral("--port"), QString::number(port) }
                             + testServerTlsArguments() + options));
    QVERIFY2(
        server.waitForLine(QRegularExpression(QStringLiteral("^TELVORA_SERVER_IS_READY$")), StartMs)
            .hasMatch(),
        qPrintable(server.output()));

    // a client's pings, one a second in a session, here at once
    StreamTestClient input(port, QUuid::createUuid(), IPacket::InputStreamType);
    input.setTlsPeerCheck(testServerCheck());
    QVERIFY(
        input.openWithRawHeader(admittedHeader(input.uuid(), IPacket::InputStreamType, secret)));
    for (int i = 0; i < 5; ++i) {
        PingPacket ping;
        ping.setServerTimestamp(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(input.send(ping));
    }
    // the study request comes after the pings, on the same stream: once the
    // server has logged it, it has handled the pings
    StudyPacket study;
    study.setStudyInstanceUID(QByteArrayLiteral("1.2.3"));
    QVERIFY(input.send(study));
    QVERIFY2(
        server.waitForLine(QRegularExpression(QStringLiteral("Client asks for a study")), StartMs)
            .hasMatch(),
        qPrintable(server.output()));
    input.close();
    QCOMPARE(server.waitForExit(StartMs), 0);

    const QStringList lines = server.standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    int pingLines = 0;
    int debugLineCount = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch timed = TimedLine.match(line);
        QVERIFY2(timed.hasMatch(), qPrintable(line));
        if (line.contains(QLatin1String("Ping latency")))
            ++pingLines;
        if (timed.captured(1) == QLatin1String("D"))
            ++debugLineCount;
    }
    QVERIFY2(debugLines ? pingLines > 0 : pingLines == 0, qPrintable(server.standardError()));
    QVERIFY2(debugLines ? debugLineCount > 0 : debugLineCount == 0,
             qPrintable(server.standardError()));
}

QTEST_GUILESS_MAIN(tst_telvoraServerDesktopLog)
#include "tst_telvoraServerDesktopLog.moc"
