#include "QSkeletonDataMouseEvent.h"

#include <QMouseEvent>
#include <QTest>

namespace {
// a mouse event that reports its own destruction
class WatchedMouseEvent : public QMouseEvent
{
public:
    explicit WatchedMouseEvent(bool *destroyed)
        : QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 4), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier)
        , m_destroyed(destroyed)
    { }
    ~WatchedMouseEvent() override { *m_destroyed = true; }

private:
    bool *m_destroyed;
};
} // namespace

class tst_QSkeletonDataMouseEvent : public QObject
{
    Q_OBJECT
private slots:
    void ownership_data();
    void ownership();
    void nullEventIsAllowed();
};

void tst_QSkeletonDataMouseEvent::ownership_data()
{
    QTest::addColumn<bool>("owns");
    QTest::newRow("owning") << true;
    QTest::newRow("not owning") << false;
}

void tst_QSkeletonDataMouseEvent::ownership()
{
    QFETCH(bool, owns);
    bool destroyed = false;
    auto *mouse = new WatchedMouseEvent(&destroyed);
    {
        QSkeletonDataMouseEvent event(mouse, owns);
        QCOMPARE(event.type(), QSkeletonDataMouseEvent::EventType);
        QCOMPARE(int(event.type()), 1001);
        QCOMPARE(event.mouseEvent(), mouse);
        QCOMPARE(event.mouseEvent()->localPos(), QPointF(3, 4));
    }
    QCOMPARE(destroyed, owns);
    if (!owns)
        delete mouse;
}

void tst_QSkeletonDataMouseEvent::nullEventIsAllowed()
{
    QSkeletonDataMouseEvent event(nullptr, true);
    QVERIFY(!event.mouseEvent());
}

QTEST_APPLESS_MAIN(tst_QSkeletonDataMouseEvent)
#include "tst_QSkeletonDataMouseEvent.moc"
