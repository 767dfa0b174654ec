// Which key presses a key held down makes: those Qt marks as repeated, and
// those that come right after the same key's last press or release, as X's
// repeats do when Qt cannot pair them on a busy machine.

#include "huxHeldKeyFilter.h"

#include <QKeyEvent>
#include <QtTest>

namespace {

// "P<ms>" a press at that time, "R<ms>" a release, "A<ms>" a press Qt marks
// as repeated, "S<ms>" a shortcut override; a time of 0 has no time.
QKeyEvent keyEvent(const QString &step)
{
    const QChar kind = step.at(0);
    const QEvent::Type type = kind == QLatin1Char('R') ? QEvent::KeyRelease
        : kind == QLatin1Char('S')                     ? QEvent::ShortcutOverride
                                                       : QEvent::KeyPress;
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                    kind == QLatin1Char('A'));
    event.setTimestamp(step.mid(1).toULong());
    return event;
}

} // namespace

class tst_huxHeldKeyFilter : public QObject
{
    Q_OBJECT

private slots:
    void heldPresses_data();
    void heldPresses();
};

void tst_huxHeldKeyFilter::heldPresses_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("held"); // one letter per step: h held, - not

    QTest::newRow("a press") << QStringList { "P1000", "R1100" } << "--";
    QTest::newRow("two presses apart") << QStringList { "P1000", "R1100", "P1400" } << "---";
    QTest::newRow("marked repeats") << QStringList { "P1000", "A1660", "A1700" } << "-hh";
    QTest::newRow("unmarked repeats")
        << QStringList { "P1000", "R1660", "P1660", "R1700", "P1700" } << "--h-h";
    QTest::newRow("the same press again, from the parent")
        << QStringList { "P1000", "P1000", "R1100", "R1100" } << "----";
    QTest::newRow("shortcut override, then its press")
        << QStringList { "P1000", "R1030", "S1040", "P1040" } << "--hh";
    QTest::newRow("events without a time") << QStringList { "P0", "P0", "A0" } << "--h";
}

void tst_huxHeldKeyFilter::heldPresses()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, held);
    huxHeldKeyFilter filter;
    QString seen;
    for (const QString &step : steps) {
        const QKeyEvent event = keyEvent(step);
        seen += filter.isHeldPress(&event) ? QLatin1Char('h') : QLatin1Char('-');
    }
    QCOMPARE(seen, held);
}

QTEST_GUILESS_MAIN(tst_huxHeldKeyFilter)
#include "tst_huxHeldKeyFilter.moc"
