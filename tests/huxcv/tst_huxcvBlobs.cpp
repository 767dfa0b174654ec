#include <QTest>
class tst_huxcvBlobs : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(tst_huxcvBlobs)
#include "tst_huxcvBlobs.moc"
