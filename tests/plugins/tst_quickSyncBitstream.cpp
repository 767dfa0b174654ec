#include "quickSyncBitstream.h"

#include <QtTest>

namespace {

QByteArray accessUnit(int size, char fill)
{
    return QByteArray(size, fill);
}

QByteArray unread(quickSyncBitstream &bitstream)
{
    const mfxBitstream *b = bitstream.get();
    return QByteArray(reinterpret_cast<const char *>(b->Data + b->DataOffset), int(b->DataLength));
}

} // namespace

// The Quick Sync decoder's input buffer, as a runtime that takes less than it
// is given leaves it.
class tst_quickSyncBitstream : public QObject
{
    Q_OBJECT
private slots:
    void keepsWhatTheRuntimeLeftWhileItFits();
    void dropsUnreadInputBeyondTheLimit();
    void keepsAnAccessUnitLargerThanTheLimitWhole();
};

void tst_quickSyncBitstream::keepsWhatTheRuntimeLeftWhileItFits()
{
    quickSyncBitstream bitstream;
    QVERIFY(bitstream.reset());
    mfxU32 dropped = 1;
    QVERIFY(bitstream.append(accessUnit(1000, 'a'), &dropped));
    QCOMPARE(dropped, 0u);
    // the runtime took 400 bytes
    bitstream.get()->DataOffset += 400;
    bitstream.get()->DataLength -= 400;
    QVERIFY(bitstream.append(accessUnit(500, 'b'), &dropped));
    QCOMPARE(dropped, 0u);
    QCOMPARE(unread(bitstream), accessUnit(600, 'a') + accessUnit(500, 'b'));
}

void tst_quickSyncBitstream::dropsUnreadInputBeyondTheLimit()
{
    quickSyncBitstream bitstream;
    QVERIFY(bitstream.reset());
    // a runtime that never takes anything: every access unit stays unread
    const int unitSize = 300000;
    mfxU32 dropped = 0;
    quint64 droppedInAll = 0;
    for (int unit = 0; unit < 20; ++unit) {
        QVERIFY(bitstream.append(accessUnit(unitSize, char('a' + unit)), &dropped));
        droppedInAll += dropped;
        QVERIFY2(bitstream.get()->DataLength <= quickSyncBitstream::unreadLimit,
                 qPrintable(QString::number(bitstream.get()->DataLength)));
        QCOMPARE(bitstream.capacity(), quickSyncBitstream::initialCapacity);
        // what is kept starts with a whole access unit and ends with the newest
        const QByteArray kept = unread(bitstream);
        QCOMPARE(kept.size() % unitSize, 0);
        QVERIFY(kept.endsWith(accessUnit(unitSize, char('a' + unit))));
    }
    QCOMPARE(droppedInAll + bitstream.get()->DataLength, quint64(20) * unitSize);
}

void tst_quickSyncBitstream::keepsAnAccessUnitLargerThanTheLimitWhole()
{
    quickSyncBitstream bitstream;
    QVERIFY(bitstream.reset());
    mfxU32 dropped = 0;
    QVERIFY(bitstream.append(accessUnit(1000, 'a'), &dropped));
    const QByteArray large = accessUnit(int(quickSyncBitstream::unreadLimit) + 5000, 'k');
    QVERIFY(bitstream.append(large, &dropped));
    QCOMPARE(dropped, 1000u);
    QCOMPARE(unread(bitstream), large);
}

QTEST_GUILESS_MAIN(tst_quickSyncBitstream)
#include "tst_quickSyncBitstream.moc"
