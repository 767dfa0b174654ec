// Waits on the broker client's fixed 30 s negotiation timer.

#include "huxClientOfBroker.h"
#include "huxStandardMessages.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

class tst_huxClientOfBrokerTimeout : public QObject
{
    Q_OBJECT

private slots:
    void negotiationTimesOut();
};

void tst_huxClientOfBrokerTimeout::negotiationTimesOut()
{
    // a broker that accepts and never answers
    QTcpServer silentBroker;
    QVERIFY(silentBroker.listen(QHostAddress::LocalHost));

    huxClientOfBroker silentClient;
    silentClient.setBrokerAddress(QStringLiteral("127.0.0.1"), silentBroker.serverPort());
    QSignalSpy silentFinished(&silentClient, &huxClientOfBroker::brokerNegotiationFinished);

    QElapsedTimer elapsed;
    elapsed.start();
    silentClient.initiateNegotiation();

    QTRY_COMPARE_WITH_TIMEOUT(silentFinished.count(), 1, 45000);
    QVERIFY2(elapsed.elapsed() >= 29000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(silentFinished.at(0).at(0).toInt(), int(huxStandardMessages::BrokerTimeoutError));

    QTest::qWait(500);
    QCOMPARE(silentFinished.count(), 1);
}

QTEST_GUILESS_MAIN(tst_huxClientOfBrokerTimeout)
#include "tst_huxClientOfBrokerTimeout.moc"
