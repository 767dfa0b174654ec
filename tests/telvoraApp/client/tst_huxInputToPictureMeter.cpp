#include "huxInputToPictureMeter.h"

#include <QTest>

// Which inputs are measured, where their time ends, and the median of the last ones.
class tst_huxInputToPictureMeter : public QObject
{
    Q_OBJECT

private slots:
    void measuresInputsToTheirAnswerOnTheScreen_data();
    void measuresInputsToTheirAnswerOnTheScreen();
    void burstFollowsTheUsualAnswerTime();
    void medianOfTheLastInputs();
};

namespace {

// events: 'i' an input, 'p' a picture arriving, 's' the view showing its
// newest picture, each at its millisecond
void play(huxInputToPictureMeter &meter, const QString &events, const QList<qint64> &times)
{
    for (int i = 0; i < events.size(); ++i) {
        switch (events.at(i).toLatin1()) {
        case 'i':
            meter.inputSent(times.at(i));
            break;
        case 'p':
            meter.pictureArrived(times.at(i));
            break;
        default:
            meter.pictureShown(times.at(i));
            break;
        }
    }
}

// an answer of ms after the input, shown at once, on a window at rest
void answer(huxInputToPictureMeter &meter, qint64 *now, qint64 ms)
{
    *now += 1000;
    meter.inputSent(*now);
    *now += ms;
    meter.pictureArrived(*now);
    meter.pictureShown(*now);
}

} // namespace

void tst_huxInputToPictureMeter::measuresInputsToTheirAnswerOnTheScreen_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<double>("median"); // 0: nothing measured

    // the time ends when the answer is on the screen, not when it arrives
    QTest::newRow("input on a still window")
        << "pips" << QList<qint64> { 0, 500, 540, 620 } << 120.0;
    QTest::newRow("before the first picture") << "ips" << QList<qint64> { 10, 70, 75 } << 65.0;
    // the picture was on its way anyway
    QTest::newRow("input while pictures come") << "pips" << QList<qint64> { 0, 30, 60, 70 } << 0.0;
    QTest::newRow("picture too late to be the answer")
        << "pips" << QList<qint64> { 0, 500, 2600, 2610 } << 0.0;
    QTest::newRow("answer not shown yet") << "pip" << QList<qint64> { 0, 500, 540 } << 0.0;
    // a repaint of the picture before the answer came shows no answer
    QTest::newRow("showing before the answer")
        << "psisps" << QList<qint64> { 0, 10, 500, 520, 540, 580 } << 80.0;
    // a press and a key in one burst: the first one waits for the picture
    QTest::newRow("burst of inputs") << "piips" << QList<qint64> { 0, 500, 510, 550, 560 } << 60.0;
    // an input whose answer is on its way keeps its wait
    QTest::newRow("input after the answer came")
        << "pipis" << QList<qint64> { 0, 500, 540, 545, 560 } << 60.0;
    // A click on nothing gets no picture: the key a second later is measured
    // on its own, not from the click (which would give 1060 ms).
    QTest::newRow("input without an answer, then one with")
        << "piips" << QList<qint64> { 0, 500, 1500, 1540, 1560 } << 60.0;
    QTest::newRow("no picture yet") << "pi" << QList<qint64> { 0, 500 } << 0.0;
}

void tst_huxInputToPictureMeter::measuresInputsToTheirAnswerOnTheScreen()
{
    QFETCH(QString, events);
    QFETCH(QList<qint64>, times);
    QFETCH(double, median);
    huxInputToPictureMeter meter;
    play(meter, events, times);
    QCOMPARE(meter.hasMeasurement(), median > 0);
    QCOMPARE(meter.medianMs(), median);
}

void tst_huxInputToPictureMeter::burstFollowsTheUsualAnswerTime()
{
    // answers take 300 ms here
    huxInputToPictureMeter meter;
    qint64 now = 0;
    meter.pictureArrived(now);
    for (int i = 0; i < 3; ++i)
        answer(meter, &now, 300);
    QCOMPARE(meter.medianMs(), 300.0);

    // a second input 400 ms after the first, before the answer, is of the
    // same burst: the first is measured
    now += 1000;
    play(meter, QStringLiteral("iip"), { now, now + 400, now + 450 });
    QCOMPARE(meter.pictureShown(now + 460), 460);
    QCOMPARE(meter.pictureShown(now + 470), -1); // measured once
    now += 1000;
    // 700 ms is beyond twice the usual time: the first input had no answer
    play(meter, QStringLiteral("iip"), { now, now + 700, now + 1000 });
    QCOMPARE(meter.pictureShown(now + 1010), 310);
    QCOMPARE(meter.medianMs(), 300.0); // of 300, 300, 300, 460, 310
}

void tst_huxInputToPictureMeter::medianOfTheLastInputs()
{
    huxInputToPictureMeter meter;
    qint64 now = 0;
    meter.pictureArrived(now);
    // one slow answer, then Samples quick ones: the slow one is forgotten
    answer(meter, &now, 900);
    for (int i = 0; i < huxInputToPictureMeter::Samples - 1; ++i)
        answer(meter, &now, 20 + i % 3);
    QCOMPARE(meter.medianMs(), 21.0);
    answer(meter, &now, 30);
    QCOMPARE(meter.medianMs(), 21.0);
    QVERIFY(meter.hasMeasurement());
}

QTEST_APPLESS_MAIN(tst_huxInputToPictureMeter)
#include "tst_huxInputToPictureMeter.moc"
