// Waits on the broker's fixed 30 s wait for a client to close after a reply.

#include "brokerTestSupport.h"

#include "huxTelvoraBroker.h"

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

using namespace brokerTest;

class tst_huxTelvoraBrokerCloseTimeout : public QObject
{
    Q_OBJECT

private slots:
    void idleClientsAreClosed();
};

void tst_huxTelvoraBrokerCloseTimeout::idleClientsAreClosed()
{
    FakeServerRecords records;
    configureBroker();
    const auto broker = startedBroker();
    QVERIFY(broker);
    const quint16 port = quint16(broker->clientPort());

    HandshakeClient created(port);
    created.sendHandshake(clientOptions());
    QTRY_COMPARE_WITH_TIMEOUT(created.replies.size(), 1, BrokerAnswerBoundMs);
    QCOMPARE(created.replies.constFirst().responseCode(), 1);

    QElapsedTimer elapsed;
    elapsed.start();
    HandshakeClient joined(port);
    joined.sendHandshake(joinOptions(created.replies.constFirst().shortSessionId()));
    HandshakeClient refused(port);
    refused.sendHandshake({ { "clientVersion", 122 } });
    QTRY_COMPARE_WITH_TIMEOUT(joined.replies.size(), 1, BrokerAnswerBoundMs);
    QTRY_COMPARE_WITH_TIMEOUT(refused.replies.size(), 1, BrokerAnswerBoundMs);

    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, "Client did not close connection");
    QTRY_VERIFY_WITH_TIMEOUT(
        created.closedByBroker && joined.closedByBroker && refused.closedByBroker, 45000);
    QVERIFY2(elapsed.elapsed() >= 29000, qPrintable(QString::number(elapsed.elapsed())));

    // the session outlives the connection that created it
    const FakeServerRecord server = records.recordOf(created.replies.constFirst().sessionUuid());
    QVERIFY(server.pid > 0);
    QCOMPARE(::kill(pid_t(server.pid), 0), 0);
    QVERIFY(!records.wasTerminated(server.pid));
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBrokerCloseTimeout)
#include "tst_huxTelvoraBrokerCloseTimeout.moc"
