#include "huxScriptedVeltapTouchProducer.h"
#include "huxVeltapTouchLog.h"
#include "huxVeltapTouchProducerLogger.h"

#include <QFile>
#include <QTest>
#include <QThread>

using Producer = QAbstractVeltapTouchController;
using Role = QVeltapTouchDataController;

class tst_huxVeltapTouchProducerLogger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void linesDescribeEveryWatchedProducer();
    void replacedAndDestroyedProducersDropOut();
    void oneProducerForBothRoles();
    void producerInAnotherThread();

private:
    // the fields after the time stamp, one entry per line
    static QStringList loggedLines()
    {
        QFile file(huxVeltapTouchLog::canonicalLogFilepath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append(QString::fromLatin1(line.mid(24)).trimmed());
        }
        return lines;
    }
};

void tst_huxVeltapTouchProducerLogger::init()
{
    QFile::remove(huxVeltapTouchLog::canonicalLogFilepath());
}

void tst_huxVeltapTouchProducerLogger::linesDescribeEveryWatchedProducer()
{
    huxVeltapTouchProducerLogger logger;
    QVERIFY(QFile::exists(huxVeltapTouchLog::canonicalLogFilepath())); // opened at construction
    huxScriptedVeltapTouchProducer primary(Producer::FOGALE);
    huxScriptedVeltapTouchProducer secondary(Producer::INTEL);
    logger.addProducer(&secondary, Role::Secondary);
    logger.addProducer(&primary, Role::Primary);
    QVERIFY(loggedLines().isEmpty());

    primary.changeState(Producer::ACTIVE);
    secondary.changeState(Producer::STOPPED);
    QCOMPARE(loggedLines(),
             QStringList({ "PrimaryName=FOGALE\tPrimaryStatus=ACTIVE\tSecondaryName=INTEL\t"
                           "SecondaryStatus=UNKNOWN",
                           "PrimaryName=FOGALE\tPrimaryStatus=ACTIVE\tSecondaryName=INTEL\t"
                           "SecondaryStatus=STOPPED" }));
}

void tst_huxVeltapTouchProducerLogger::replacedAndDestroyedProducersDropOut()
{
    huxVeltapTouchProducerLogger logger;
    huxScriptedVeltapTouchProducer first(Producer::LEAP);
    huxScriptedVeltapTouchProducer second(Producer::MEERE);
    logger.addProducer(&first, Role::Primary);
    logger.addProducer(&second, Role::Primary);
    first.changeState(Producer::ACTIVE); // no longer watched
    QVERIFY(loggedLines().isEmpty());

    auto *secondary = new huxScriptedVeltapTouchProducer(Producer::KINECT2);
    logger.addProducer(secondary, Role::Secondary);
    delete secondary;
    second.changeState(Producer::STARTED);
    QCOMPARE(loggedLines(), QStringList({ "PrimaryName=MEERE\tPrimaryStatus=STARTED" }));
}

void tst_huxVeltapTouchProducerLogger::oneProducerForBothRoles()
{
    huxVeltapTouchProducerLogger logger;
    huxScriptedVeltapTouchProducer producer(Producer::FOGALE);
    logger.addProducer(&producer, Role::Primary);
    logger.addProducer(&producer, Role::Primary); // the same again: nothing changes
    logger.addProducer(&producer, Role::Secondary);
    producer.changeState(Producer::INACTIVE);
    const QString line = QStringLiteral("PrimaryName=FOGALE\tPrimaryStatus=INACTIVE\t"
                                        "SecondaryName=FOGALE\tSecondaryStatus=INACTIVE");
    QCOMPARE(loggedLines(), QStringList({ line, line }));
}

void tst_huxVeltapTouchProducerLogger::producerInAnotherThread()
{
    huxVeltapTouchProducerLogger logger;
    QThread thread;
    auto *producer = new huxScriptedVeltapTouchProducer(Producer::SOFTKINETIC);
    producer->moveToThread(&thread);
    connect(&thread, &QThread::finished, producer, &QObject::deleteLater);
    logger.addProducer(producer, Role::Primary);
    thread.start();
    QMetaObject::invokeMethod(producer, [producer] { producer->changeState(Producer::ACTIVE); });
    QTRY_COMPARE(loggedLines(), QStringList({ "PrimaryName=SOFTKINETIC\tPrimaryStatus=ACTIVE" }));
    thread.quit();
    QVERIFY(thread.wait(30000));
}

QTEST_GUILESS_MAIN(tst_huxVeltapTouchProducerLogger)
#include "tst_huxVeltapTouchProducerLogger.moc"
