// Waits on the broker's fixed 5 s handshake timer.

#include "brokerTestSupport.h"

#include "huxTelvoraBroker.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace brokerTest;

class tst_huxTelvoraBrokerHandshakeTimeout : public QObject
{
    Q_OBJECT

private slots:
    void silentClientIsClosed();
};

void tst_huxTelvoraBrokerHandshakeTimeout::silentClientIsClosed()
{
    configureBroker();
    const auto broker = startedBroker();
    QVERIFY(broker);

    QElapsedTimer elapsed;
    elapsed.start();
    HandshakeClient client(quint16(broker->clientPort()));
    QVERIFY(client.isConnected());
    QTest::ignoreMessage(QtWarningMsg, "Timed out waiting for client to begin handshake");
    QTRY_VERIFY_WITH_TIMEOUT(client.closedByBroker, 50000);
    // a client sends its handshake at once: a silent one is not kept for long
    // (a coarse timer may fire 5 % early)
    QVERIFY2(elapsed.elapsed() >= 4700 && elapsed.elapsed() < 25000,
             qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(client.replies.isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBrokerHandshakeTimeout)
#include "tst_huxTelvoraBrokerHandshakeTimeout.moc"
