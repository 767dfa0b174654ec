#include "huxFingerHoverEvent.h"

#include <QTest>

using Event = huxFingerHoverEvent;

class tst_huxFingerHoverEvent : public QObject
{
    Q_OBJECT
private slots:
    void typesAreRegisteredOnce();
    void fingerPointsAreCopies();
};

void tst_huxFingerHoverEvent::typesAreRegisteredOnce()
{
    Event first(Event::FingerHoverBeginType);
    QCOMPARE(first.type(), QEvent::Type(2127));
    // taken now: Qt gives other numbers for them
    QVERIFY(QEvent::registerEventType(2127) != 2127);
    QVERIFY(QEvent::registerEventType(2128) != 2128);
    QVERIFY(QEvent::registerEventType(2129) != 2129);

    // later events take no more numbers from Qt's pool
    const int before = QEvent::registerEventType();
    for (int i = 0; i < 100; ++i) {
        const Event update(Event::FingerHoverUpdateType);
        Q_UNUSED(update)
    }
    QCOMPARE(QEvent::registerEventType(), before - 1);
    QCOMPARE(int(Event::FingerHoverEndType), 2128);
    QCOMPARE(int(Event::FingerHoverUpdateType), 2129);
}

void tst_huxFingerHoverEvent::fingerPointsAreCopies()
{
    const Event::FingerPoint defaults;
    QCOMPARE(defaults.id, -1);
    QCOMPARE(defaults.position, QVector3D());
    QCOMPARE(defaults.screenPosition, QPoint());
    QCOMPARE(defaults.extraPoint, QPointF());
    QCOMPARE(defaults.proximity, 0.0);
    QCOMPARE(defaults.extraValue, 0.0);

    Event event(Event::FingerHoverUpdateType);
    QVERIFY(event.fingerPoints().isEmpty());
    Event::FingerPoint point;
    point.id = 4;
    point.position = QVector3D(1, 2, 3);
    point.screenPosition = QPoint(10, 20);
    point.proximity = 0.5;
    point.extraValue = 7;
    event.setFingerPoints({ point });
    QList<Event::FingerPoint> copy = event.fingerPoints();
    QCOMPARE(copy, QList<Event::FingerPoint> { point });
    copy[0].id = 5;
    copy.append(point);
    QCOMPARE(event.fingerPoints().size(), 1);
    QCOMPARE(event.fingerPoints().first().id, 4);
}

QTEST_GUILESS_MAIN(tst_huxFingerHoverEvent)
#include "tst_huxFingerHoverEvent.moc"
