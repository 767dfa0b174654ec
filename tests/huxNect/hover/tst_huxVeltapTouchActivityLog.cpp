#include "QVeltapTouchDataController.h"
#include "huxScriptedVeltapTouchProducer.h"
#include "huxStorage.h"
#include "huxVeltapTouchActivityLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
// the controller's constructor and destructor are for its own singleton
class Controller : public QVeltapTouchDataController
{
public:
    explicit Controller(ControllerType type)
        : QVeltapTouchDataController(type)
    { }
    ~Controller() override = default;
};

QString activityPath()
{
    return huxStorage::logDirectory() + QStringLiteral("/sensor_logs/activity.txt");
}

QByteArray activity()
{
    QFile file(activityPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

using Producer = QAbstractVeltapTouchController;

class tst_huxVeltapTouchActivityLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesInUseAndIdleLines_data();
    void writesInUseAndIdleLines();
    void dropsLinesWhileClosedOrWithoutProducer();
};

void tst_huxVeltapTouchActivityLog::init()
{
    QFile::remove(activityPath());
}

void tst_huxVeltapTouchActivityLog::writesInUseAndIdleLines_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QString>("text");
    QTest::newRow("primary in use")
        << 0 << 5 << true << "\t\tController PRIMARY\t(FOGALE)\tIN_USE\r\n";
    QTest::newRow("secondary idle")
        << 1 << 0 << false << "\t\tController SECONDARY\t(INTEL)\tIDLE\r\n";
    QTest::newRow("unknown kind") << 0 << 9 << true
                                  << "\t\tController PRIMARY\t(UNKNOWN)\tIN_USE\r\n";
}

void tst_huxVeltapTouchActivityLog::writesInUseAndIdleLines()
{
    QFETCH(int, role);
    QFETCH(int, kind);
    QFETCH(bool, inUse);
    QFETCH(QString, text);
    huxVeltapTouchActivityLog log;
    QVERIFY(log.initialize());
    huxScriptedVeltapTouchProducer producer { Producer::ControllerType(kind) };
    Controller controller { QVeltapTouchDataController::ControllerType(role) };
    controller.setProducer(&producer);
    if (inUse)
        log.logControllerInUse(&controller);
    else
        log.logControllerIdle(&controller);

    const QString written = QString::fromLatin1(activity());
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
            .match(written.left(23))
            .hasMatch(),
        qPrintable(written));
    QCOMPARE(written.mid(23), text);
}

void tst_huxVeltapTouchActivityLog::dropsLinesWhileClosedOrWithoutProducer()
{
    huxScriptedVeltapTouchProducer producer;
    Controller controller(QVeltapTouchDataController::Primary);
    controller.setProducer(&producer);
    Controller bare(QVeltapTouchDataController::Primary);

    huxVeltapTouchActivityLog log;
    log.logControllerInUse(&controller); // not opened yet: no file, no message
    QVERIFY(!QFile::exists(activityPath()));

    QVERIFY(log.initialize());
    log.logControllerInUse(&bare);
    log.logControllerInUse(nullptr);
    QVERIFY(activity().isEmpty());

    log.logControllerInUse(&controller);
    log.uninitialize();
    log.logControllerIdle(&controller);
    QVERIFY(log.initialize());
    log.logControllerIdle(&controller);
    const QList<QByteArray> lines = activity().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and what follows the last line end
    QVERIFY(lines.at(0).endsWith("IN_USE\r"));
    QVERIFY(lines.at(1).endsWith("IDLE\r"));
}

QTEST_GUILESS_MAIN(tst_huxVeltapTouchActivityLog)
#include "tst_huxVeltapTouchActivityLog.moc"
