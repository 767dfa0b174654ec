#include "huxFingerHoverEvent.h"

#include <QTest>

// A process where another part registered 2128 first: registering the hover
// types fails. That is reported once, not per event, and does not drain Qt's
// pool of event numbers.
class tst_huxFingerHoverEventTakenTypes : public QObject
{
    Q_OBJECT
private slots:
    void failureIsReportedOnceAndKeepsThePool();
};

void tst_huxFingerHoverEventTakenTypes::failureIsReportedOnceAndKeepsThePool()
{
    QCOMPARE(QEvent::registerEventType(2128), 2128);
    const int freeBefore = QEvent::registerEventType();

    QTest::ignoreMessage(QtCriticalMsg, "Failed to correctly register FingerHover events");
    // 30 fps for two minutes
    for (int i = 0; i < 3600; ++i) {
        huxFingerHoverEvent event(huxFingerHoverEvent::FingerHoverBeginType);
        QCOMPARE(event.type(), QEvent::Type(2127)); // the fixed number stays
    }
    // one attempt took three numbers (2127, 2129 and a stand-in for 2128)
    QCOMPARE(QEvent::registerEventType(), freeBefore - 2);
}

QTEST_GUILESS_MAIN(tst_huxFingerHoverEventTakenTypes)
#include "tst_huxFingerHoverEventTakenTypes.moc"
