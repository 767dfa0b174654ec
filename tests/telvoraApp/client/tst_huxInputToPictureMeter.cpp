#include "huxInputToPictureMeter.h"

#include <QTest>

// Which inputs are measured, and the median of the last ones.
class tst_huxInputToPictureMeter : public QObject
{
    Q_OBJECT

private slots:
    void measuresOnlyInputsAnsweredByTheNextPicture_data();
    void measuresOnlyInputsAnsweredByTheNextPicture();
    void medianOfTheLastInputs();
};

void tst_huxInputToPictureMeter::measuresOnlyInputsAnsweredByTheNextPicture_data()
{
    // events: 'p' a picture, 'i' an input, each at its millisecond
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<double>("median"); // 0: nothing measured

    QTest::newRow("input on a still window") << "pip" << QList<qint64> { 0, 500, 540 } << 40.0;
    QTest::newRow("before the first picture") << "ip" << QList<qint64> { 10, 70 } << 60.0;
    // the picture was on its way anyway
    QTest::newRow("input while pictures come") << "pip" << QList<qint64> { 0, 30, 60 } << 0.0;
    QTest::newRow("picture too late to be the answer")
        << "pip" << QList<qint64> { 0, 500, 2600 } << 0.0;
    // a press and a key in one burst: the first one waits for the picture
    QTest::newRow("burst of inputs") << "piip" << QList<qint64> { 0, 500, 510, 550 } << 50.0;
    QTest::newRow("no picture yet") << "pi" << QList<qint64> { 0, 500 } << 0.0;
}

void tst_huxInputToPictureMeter::measuresOnlyInputsAnsweredByTheNextPicture()
{
    QFETCH(QString, events);
    QFETCH(QList<qint64>, times);
    QFETCH(double, median);
    huxInputToPictureMeter meter;
    for (int i = 0; i < events.size(); ++i) {
        if (events.at(i) == QLatin1Char('p'))
            meter.pictureArrived(times.at(i));
        else
            meter.inputSent(times.at(i));
    }
    QCOMPARE(meter.hasMeasurement(), median > 0);
    QCOMPARE(meter.medianMs(), median);
}

void tst_huxInputToPictureMeter::medianOfTheLastInputs()
{
    huxInputToPictureMeter meter;
    qint64 now = 0;
    meter.pictureArrived(now);
    // one slow answer, then Samples quick ones: the slow one is forgotten
    const auto answer = [&meter, &now](qint64 ms) {
        now += 1000;
        meter.inputSent(now);
        now += ms;
        meter.pictureArrived(now);
    };
    answer(900);
    for (int i = 0; i < huxInputToPictureMeter::Samples - 1; ++i)
        answer(20 + i % 3);
    QCOMPARE(meter.medianMs(), 21.0);
    answer(30);
    QCOMPARE(meter.medianMs(), 21.0);
    QVERIFY(meter.hasMeasurement());
}

QTEST_APPLESS_MAIN(tst_huxInputToPictureMeter)
#include "tst_huxInputToPictureMeter.moc"
