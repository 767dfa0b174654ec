// The broker's places: connections waiting for their handshake apart from
// the clients past it, the one waiting longest given up for a new one, and
// handshakes beyond the clients' places served in turn, and answered
// clients that keep their connection holding none of the clients' places.

#include "huxBrokerConnectionPlaces.h"

#include <QtTest>

class tst_huxBrokerConnectionPlaces : public QObject
{
    Q_OBJECT

private slots:
    void idleConnectionsTakeNoClientsPlace();
    void theLongestWaitingGivesUpItsPlace();
    void handshakesBeyondThePlacesAreServedInTurn();
    void answeredClientsGiveTheirPlaceUp();
};

void tst_huxBrokerConnectionPlaces::idleConnectionsTakeNoClientsPlace()
{
    huxBrokerConnectionPlaces places(2, 100);
    for (int id = 0; id < 50; ++id) {
        QCOMPARE(places.makeRoomForConnection(), -1);
        places.addAwaitingHandshake(id);
    }
    QCOMPARE(places.awaitingHandshake(), 50);
    QCOMPARE(places.clientsPastHandshake(), 0);

    // the latest ones' handshakes come: both clients' places are theirs
    QVERIFY(places.takeServedPlace(49));
    QVERIFY(places.takeServedPlace(48));
    QCOMPARE(places.clientsPastHandshake(), 2);
    QCOMPARE(places.awaitingHandshake(), 48);
    // a handshake told twice takes one place
    QVERIFY(places.takeServedPlace(49));
    QCOMPARE(places.clientsPastHandshake(), 2);

    // those that never send one leave without a client's place freed
    for (int id = 0; id < 48; ++id)
        places.remove(id);
    QCOMPARE(places.awaitingHandshake(), 0);
    QCOMPARE(places.clientsPastHandshake(), 2);
    places.remove(49);
    QCOMPARE(places.clientsPastHandshake(), 1);
}

void tst_huxBrokerConnectionPlaces::theLongestWaitingGivesUpItsPlace()
{
    huxBrokerConnectionPlaces places(30, 3);
    for (int id = 1; id <= 3; ++id) {
        QCOMPARE(places.makeRoomForConnection(), -1);
        places.addAwaitingHandshake(id);
    }
    // one warning for a run of closings, however long
    QTest::ignoreMessage(QtWarningMsg,
                         "3 connections are waiting for their handshake; for each "
                         "new connection the one waiting longest is closed");
    QCOMPARE(places.makeRoomForConnection(), 1);
    places.addAwaitingHandshake(4);
    QCOMPARE(places.makeRoomForConnection(), 2);
    places.addAwaitingHandshake(5);
    QCOMPARE(places.awaitingHandshake(), 3);

    // a connection that sent its handshake is no longer among them; nor is
    // one that left (its own end after being given up changes nothing)
    QVERIFY(places.takeServedPlace(3));
    places.remove(1);
    QTest::ignoreMessage(QtInfoMsg,
                         "Connections find room again; 2 were closed after waiting "
                         "longest for their handshake");
    QCOMPARE(places.makeRoomForConnection(), -1);
    places.addAwaitingHandshake(6);
    QCOMPARE(places.awaitingHandshake(), 3);
    QTest::ignoreMessage(QtWarningMsg,
                         "3 connections are waiting for their handshake; for each "
                         "new connection the one waiting longest is closed");
    QCOMPARE(places.makeRoomForConnection(), 4);
}

void tst_huxBrokerConnectionPlaces::handshakesBeyondThePlacesAreServedInTurn()
{
    huxBrokerConnectionPlaces places(2, 10);
    for (int id = 1; id <= 6; ++id)
        places.addAwaitingHandshake(id);
    QVERIFY(places.takeServedPlace(1));
    QVERIFY(places.takeServedPlace(2));
    QVERIFY(!places.takeServedPlace(5));
    QVERIFY(!places.takeServedPlace(3));
    QVERIFY(!places.takeServedPlace(4));
    QCOMPARE(places.clientsPastHandshake(), 5);
    QCOMPARE(places.handshakesWaitingForPlace(), 3);
    QCOMPARE(places.nextServedHandshake(), -1); // no place free

    // a waiting client that leaves is passed over; the others in the order they came
    places.remove(3);
    places.remove(1);
    QCOMPARE(places.nextServedHandshake(), 5);
    QCOMPARE(places.nextServedHandshake(), -1);
    // a place freed while others wait is theirs, not a later handshake's
    places.remove(2);
    QVERIFY(!places.takeServedPlace(6));
    QCOMPARE(places.nextServedHandshake(), 4);
    QCOMPARE(places.nextServedHandshake(), -1);
    places.remove(5);
    QCOMPARE(places.nextServedHandshake(), 6);
    QCOMPARE(places.handshakesWaitingForPlace(), 0);
    QCOMPARE(places.clientsPastHandshake(), 2);
}


void tst_huxBrokerConnectionPlaces::answeredClientsGiveTheirPlaceUp()
{
    huxBrokerConnectionPlaces places(2, 3);
    for (int id = 1; id <= 3; ++id) {
        places.addAwaitingHandshake(id);
        places.takeServedPlace(id);
    }
    QCOMPARE(places.handshakesWaitingForPlace(), 1);
    // the first two are answered and keep their connections: the third is served
    QCOMPARE(places.answered(1), -1);
    QCOMPARE(places.nextServedHandshake(), 3);
    QCOMPARE(places.answered(2), -1);
    QCOMPARE(places.clientsPastHandshake(), 1);
    // told twice, one place
    QCOMPARE(places.answered(2), -1);
    QCOMPARE(places.answered(3), -1);
    QCOMPARE(places.clientsPastHandshake(), 0);
    // beyond their places the one answered longest ago goes
    places.addAwaitingHandshake(4);
    places.takeServedPlace(4);
    QCOMPARE(places.answered(4), 1);
    // one that closed by itself leaves its place
    places.remove(2);
    places.addAwaitingHandshake(5);
    places.takeServedPlace(5);
    QCOMPARE(places.answered(5), -1);
}

QTEST_GUILESS_MAIN(tst_huxBrokerConnectionPlaces)
#include "tst_huxBrokerConnectionPlaces.moc"
