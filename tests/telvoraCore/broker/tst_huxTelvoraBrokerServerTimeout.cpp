// Waits on the broker's fixed 30 s wait for a session server to be ready.

#include "brokerTestSupport.h"

#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxTelvoraBroker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

using namespace brokerTest;

class tst_huxTelvoraBrokerServerTimeout : public QObject
{
    Q_OBJECT

private slots:
    void serverWaitEnds();
};

void tst_huxTelvoraBrokerServerTimeout::serverWaitEnds()
{
    // A folder with the fake server and a listed program that cannot start.
    QTemporaryDir programs;
    QVERIFY(QFile::copy(fakeServerFolder() + "/telvora-server-desktop",
                        programs.filePath("telvora-server-desktop")));
    QFile notExecutable(programs.filePath("telvora-server-tablet"));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();

    FakeServerRecords records;
    configureBroker();
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::sessionServerDirectory,
                                             programs.path(), true);
    const auto broker = startedBroker();
    QVERIFY(broker);

    QElapsedTimer elapsed;
    elapsed.start();
    // a server that never reports ready
    records.setMode(QStringLiteral("silent"));
    HandshakeClient silent(quint16(broker->clientPort()));
    silent.sendHandshake(clientOptions());
    // a server that does not start: refused at once, and never answered again
    HandshakeClient failedStart(quint16(broker->clientPort()));
    failedStart.sendHandshake(clientOptions(), QStringLiteral("telvora-server-tablet"));
    QTRY_COMPARE_WITH_TIMEOUT(failedStart.replies.size(), 1, BrokerAnswerBoundMs);
    QCOMPARE(failedStart.replies.constFirst().error(), QStringLiteral("Failed to create resource"));

    QTest::ignoreMessage(QtWarningMsg, "Timed out waiting for server to start");
    QTest::ignoreMessage(QtWarningMsg, "Client did not close connection");
    QTRY_COMPARE_WITH_TIMEOUT(silent.replies.size(), 1, 45000);
    QVERIFY2(elapsed.elapsed() >= 29000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(silent.replies.constFirst().responseCode(), 5);
    QCOMPARE(silent.replies.constFirst().error(), QStringLiteral("Timeout"));
    QTRY_VERIFY(silent.closedByBroker);

    // the silent program is terminated
    QCOMPARE(records.records().size(), 1);
    QTRY_VERIFY(records.wasTerminated(records.records().constFirst().pid));

    // the refused client was closed by its own close wait (30 s from its
    // refusal, a little after the silent one's wait began), with no second reply
    QTRY_VERIFY_WITH_TIMEOUT(failedStart.closedByBroker, 45000);
    QCOMPARE(failedStart.replies.size(), 1);
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBrokerServerTimeout)
#include "tst_huxTelvoraBrokerServerTimeout.moc"
