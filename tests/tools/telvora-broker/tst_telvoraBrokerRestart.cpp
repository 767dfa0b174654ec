// The telvora-broker program killed with SIGKILL and started again on the
// same data, with the demo session servers: the servers it started go on
// with their viewers, the new broker hands none of their ports out again,
// and refuses viewers who ask to join them (it has no channel to hand those
// servers a viewer's secret).

#include "brokerRun.h"
#include "brokerTestSupport.h"
#include "huxStandardMessages.h"
#include "testPorts.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <signal.h>

using namespace testSupport;

namespace {

// a demo session server's start on a busy machine
constexpr int SessionStartMs = 60000;
// the broker notices a server it did not start has ended (checks every 5 s)
constexpr int OrphanEndMs = 50000;

// The command lines of the processes, as ps shows them, by process id.
QHash<qint64, QList<QByteArray>> commandLines()
{
    QHash<qint64, QList<QByteArray>> lines;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (isPid && commandLine.open(QIODevice::ReadOnly))
            lines.insert(pid, commandLine.readAll().split('\0'));
    }
    return lines;
}

// The session server on the port; 0 when there is none.
qint64 sessionServerOnPort(int port)
{
    const QHash<qint64, QList<QByteArray>> lines = commandLines();
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        const QList<QByteArray> &arguments = it.value();
        const int portOption = arguments.indexOf("--port");
        if (!arguments.isEmpty() && arguments.constFirst().endsWith("telvora-server-desktop")
            && portOption >= 0 && arguments.value(portOption + 1) == QByteArray::number(port))
            return it.key();
    }
    return 0;
}

using brokerTest::BrokerAnswer;

BrokerAnswer negotiate(const brokerRun &broker, const QString &joinedShortId = QString())
{
    return brokerTest::negotiate(QStringLiteral("127.0.0.1"), broker.port(), QSize(640, 480),
                                 joinedShortId, SessionStartMs, broker.peerCheck());
}

} // namespace

class tst_telvoraBrokerRestart : public QObject
{
    Q_OBJECT

private slots:
    void restartAfterSigkillKeepsRunningSessions();
};

void tst_telvoraBrokerRestart::restartAfterSigkillKeepsRunningSessions()
{
    const quint16 firstPort = unusedPorts(3);
    QVERIFY(firstPort);
    brokerRun broker;
    QVERIFY2(broker.start(firstPort, 3), qPrintable(broker.output()));

    const BrokerAnswer before = negotiate(broker);
    QCOMPARE(before.result, 0);
    QCOMPARE(before.port, int(firstPort));
    const QString uuidText = before.sessionUuid.toString(QUuid::WithBraces);
    const qint64 orphan = sessionServerOnPort(before.port);
    QVERIFY(orphan > 0);
    // nothing of the session's on any command line
    const QHash<qint64, QList<QByteArray>> lines = commandLines();
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        const QByteArray line = it.value().join(' ');
        QVERIFY2(!line.contains(before.sessionUuid.toString(QUuid::WithoutBraces).toUtf8())
                     && !line.contains(before.shortId.toUtf8()),
                 line.constData());
    }

    QVERIFY(broker.kill());
    QVERIFY2(broker.restart(), qPrintable(broker.output()));
    QVERIFY2(broker.output().contains(QLatin1String("Kept 1 sessions whose servers still run")),
             qPrintable(broker.output()));

    // a new session works at once, on a port of its own
    const BrokerAnswer after = negotiate(broker);
    QVERIFY2(after.result == 0, qPrintable(broker.output()));
    QCOMPARE(after.port, firstPort + 1);
    QVERIFY(after.shortId != before.shortId);
    // the session of the killed broker takes no new viewer
    const BrokerAnswer joined = negotiate(broker, before.shortId);
    QCOMPARE(joined.result, int(huxStandardMessages::BrokerRejectedError));
    QCOMPARE(joined.refusal,
             QStringLiteral("Session Id %1 cannot be joined: its server was started by an earlier "
                            "run of this broker and takes no new viewers")
                 .arg(before.shortId));

    // once its server ends, its row goes, and so does its port's hold
    QCOMPARE(::kill(pid_t(orphan), SIGTERM), 0);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return broker.output().contains(
                         QStringLiteral("Session %1 on port %2 ended (its server outlived")
                             .arg(uuidText)
                             .arg(before.port));
                 },
                 OrphanEndMs),
             qPrintable(broker.output()));
    QCOMPARE(negotiate(broker, before.shortId).result,
             int(huxStandardMessages::SessionNotFoundError));
    const BrokerAnswer third = negotiate(broker);
    QCOMPARE(third.result, 0);
    QCOMPARE(third.port, int(firstPort));
}

QTEST_GUILESS_MAIN(tst_telvoraBrokerRestart)
#include "tst_telvoraBrokerRestart.moc"
