#include "huxHoverControllerHarness.h"
#include "huxHoverStateMachine_p.h"

#include <QState>
#include <QStateMachine>
#include <QTest>

#include <algorithm>

namespace {
// the object names of the machine's active states, sorted, joined with ","
QString activeStates(const QStateMachine &machine)
{
    QStringList names;
    const auto configuration = machine.configuration();
    for (const QAbstractState *state : configuration)
        names << state->objectName();
    std::sort(names.begin(), names.end());
    return names.join(QLatin1Char(','));
}

// Emits the controller's internal signal for each letter: D default,
// P pointing, O open hand, N no finger touching, S one, M several.
void play(QVeltapTouchDataController &source, const QString &script)
{
    for (const QChar step : script) {
        switch (step.toLatin1()) {
        case 'D':
            emit source.internalEnterDefault();
            break;
        case 'P':
            emit source.internalEnterHandPoitingState();
            break;
        case 'O':
            emit source.internalEnterHandOpenHorizontalState();
            break;
        case 'N':
            emit source.internalEnterNoHandInteractiveState();
            break;
        case 'S':
            emit source.internalEnterSingleHandInteractiveState();
            break;
        case 'M':
            emit source.internalEnterMultiHandsInteractiveState();
            break;
        default:
            QFAIL("unknown step");
        }
    }
}
} // namespace

// The hover controller's states: which signal leads where, and where a hand
// that lifts all but one finger of several goes.
class tst_huxHoverStateMachine : public QObject
{
    Q_OBJECT
private slots:
    void signalsLeadThroughTheTable_data();
    void signalsLeadThroughTheTable();
    void signallingStatesKeepTheirOrder();
};

void tst_huxHoverStateMachine::signalsLeadThroughTheTable_data()
{
    QTest::addColumn<bool>("toSingle");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    const QString pointingSingle = QStringLiteral("POINTING,SINGLE INTERACTIVE");
    const QString pointingMulti = QStringLiteral("MULTI INTERACTIVE,POINTING");
    const QString multiButSingle = QStringLiteral("MULTI BUT SINGLE INTERACTIVE,POINTING");
    const QString openDefault = QStringLiteral("OPEN,OPEN DEFAULT");
    QTest::newRow("starts without a hand") << true << ""
                                           << "DEFAULT";
    QTest::newRow("touching needs a hand first") << true << "SM"
                                                 << "DEFAULT";
    QTest::newRow("pointing hand") << true << "P"
                                   << "NO INTERACTIVE,POINTING";
    QTest::newRow("one finger touches") << true << "PS" << pointingSingle;
    QTest::newRow("a second finger touches") << true << "PSM" << pointingMulti;
    QTest::newRow("fingers lift") << true << "PSMN"
                                  << "NO INTERACTIVE,POINTING";
    QTest::newRow("one of two lifts: single") << true << "PMS" << pointingSingle;
    QTest::newRow("one of two lifts: multi but single") << false << "PMS" << multiButSingle;
    QTest::newRow("multi but single stays") << false << "PMSS" << multiButSingle;
    QTest::newRow("multi but single, both again") << false << "PMSM" << pointingMulti;
    QTest::newRow("multi but single, none") << false << "PMSN"
                                            << "NO INTERACTIVE,POINTING";
    QTest::newRow("open hand") << true << "O" << openDefault;
    QTest::newRow("open hand touches") << true << "OS"
                                       << "OPEN,OPEN INTERACTIVE";
    QTest::newRow("open hand lifts") << true << "OSN" << openDefault;
    QTest::newRow("open hand ignores two fingers") << true << "OM" << openDefault;
    QTest::newRow("touching finger opens the hand") << true << "PSO" << openDefault;
    QTest::newRow("open hand points") << true << "OSP"
                                      << "NO INTERACTIVE,POINTING";
    QTest::newRow("hand goes while touching") << true << "PMD"
                                              << "DEFAULT";
    QTest::newRow("open hand goes") << true << "OSD"
                                    << "DEFAULT";
}

void tst_huxHoverStateMachine::signalsLeadThroughTheTable()
{
    QFETCH(bool, toSingle);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    huxTestHoverController source;
    huxHoverStateMachine states(&source);
    // the target is replaced, never added to
    states.setSingleHandTransitionTarget(!toSingle);
    states.setSingleHandTransitionTarget(toSingle);
    states.machine->start();
    QTRY_VERIFY(states.machine->isRunning());

    play(source, script);
    QCOMPARE(activeStates(*states.machine), expected);
    QCOMPARE(states.activeStateNames(), expected);
    QCOMPARE(states.isSingleInteractive(),
             expected == QLatin1String("POINTING,SINGLE INTERACTIVE"));
    QCOMPARE(states.isMultiInteractive(), expected.startsWith(QLatin1String("MULTI")));
}

void tst_huxHoverStateMachine::signallingStatesKeepTheirOrder()
{
    huxTestHoverController source;
    huxHoverStateMachine states(&source);
    QStringList names;
    const QList<QState *> signalling = states.signallingStates();
    for (const QState *state : signalling)
        names << state->objectName();
    QCOMPARE(names,
             QStringList({ "DEFAULT", "POINTING", "OPEN", "NO INTERACTIVE", "SINGLE INTERACTIVE",
                           "MULTI INTERACTIVE", "OPEN DEFAULT", "OPEN INTERACTIVE" }));
}

QTEST_MAIN(tst_huxHoverStateMachine)
#include "tst_huxHoverStateMachine.moc"
