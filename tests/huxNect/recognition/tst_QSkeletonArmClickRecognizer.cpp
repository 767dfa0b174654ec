#include "QSkeletonArmClickRecognizer.h"

#include <QSignalSpy>
#include <QStateMachine>
#include <QTest>

namespace {
// a recognizer whose state machine runs, with spies on its results
struct Fixture
{
    explicit Fixture(int time)
        : clicks(&recognizer, &QSkeletonArmClickRecognizer::click)
        , resets(&recognizer, &QSkeletonArmClickRecognizer::reset)
    {
        recognizer.setTime(time);
        machine = recognizer.findChild<QStateMachine *>();
    }

    bool start()
    {
        return QTest::qWaitFor([this] { return machine->isRunning(); });
    }
    bool atStart() const { return machine->configuration().contains(machine->initialState()); }

    QSkeletonArmClickRecognizer recognizer;
    QStateMachine *machine = nullptr;
    QSignalSpy clicks;
    QSignalSpy resets;
};
} // namespace

class tst_QSkeletonArmClickRecognizer : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void clickSequences_data();
    void clickSequences();
    void insideOnlyNeverClicks();
    void timeOutDisarms();
};

void tst_QSkeletonArmClickRecognizer::defaults()
{
    QSkeletonArmClickRecognizer recognizer;
    QCOMPARE(recognizer.time(), 500);
}

void tst_QSkeletonArmClickRecognizer::clickSequences_data()
{
    QTest::addColumn<QVector3D>("entry");
    QTest::addColumn<QVector3D>("exit");
    QTest::addColumn<int>("clicks");
    QTest::newRow("down") << QVector3D(0, 0.5f, 0) << QVector3D(0, 0, 0) << 1;
    QTest::newRow("sideways") << QVector3D(0, 0.5f, 0) << QVector3D(0.5f, 0.5f, 0) << 0;
    QTest::newRow("up") << QVector3D(0, 0, 0) << QVector3D(0, 0.5f, 0) << 0;
    // normalised y of -0.71 is not enough, -0.72 is
    QTest::newRow("y -0.71") << QVector3D() << QVector3D(0.704202f, -0.71f, 0) << 0;
    QTest::newRow("y -0.72") << QVector3D() << QVector3D(0.693974f, -0.72f, 0) << 1;
    QTest::newRow("no movement") << QVector3D(1, 1, 1) << QVector3D(1, 1, 1) << 0;
    QTest::newRow("tiny drop") << QVector3D(1, 1, 1) << QVector3D(1, 0.999f, 1) << 1;
}

void tst_QSkeletonArmClickRecognizer::clickSequences()
{
    QFETCH(QVector3D, entry);
    QFETCH(QVector3D, exit);
    QFETCH(int, clicks);
    Fixture f(60000);
    QVERIFY(f.start());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        emit f.recognizer.outside(QVector3D(5, 5, 5));
        emit f.recognizer.inside(entry);
        emit f.recognizer.inside(QVector3D(9, 9, 9)); // the entry position stays
        emit f.recognizer.outside(exit);
        QCOMPARE(f.clicks.count(), clicks * attempt);
        QCOMPARE(f.resets.count(), attempt);
        QVERIFY(f.atStart());
    }
    // back at the start, an exit alone does nothing
    emit f.recognizer.inside(entry);
    emit f.recognizer.outside(exit);
    QCOMPARE(f.resets.count(), 2);
}

void tst_QSkeletonArmClickRecognizer::insideOnlyNeverClicks()
{
    Fixture f(60000);
    QVERIFY(f.start());
    for (int i = 0; i < 5; ++i)
        emit f.recognizer.inside(QVector3D(0, 1.0f - i, 0));
    QVERIFY(f.atStart());
    QCOMPARE(f.resets.count(), 0);
}

void tst_QSkeletonArmClickRecognizer::timeOutDisarms()
{
    Fixture f(1);
    QVERIFY(f.start());
    emit f.recognizer.outside();
    emit f.recognizer.inside(QVector3D(0, 0.5f, 0));
    QVERIFY(!f.atStart());
    QTRY_VERIFY(f.atStart()); // the time ran out while the hand was inside

    // the late exit only arms the recognizer again; a timely attempt then clicks
    f.recognizer.setTime(60000);
    emit f.recognizer.outside(QVector3D(0, 0, 0));
    QCOMPARE(f.clicks.count(), 0);
    QCOMPARE(f.resets.count(), 0);
    emit f.recognizer.inside(QVector3D(0, 0.5f, 0));
    emit f.recognizer.outside(QVector3D(0, 0, 0));
    QCOMPARE(f.clicks.count(), 1);
}

QTEST_GUILESS_MAIN(tst_QSkeletonArmClickRecognizer)
#include "tst_QSkeletonArmClickRecognizer.moc"
