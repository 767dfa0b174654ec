#include <QTest>
class tst_huxcvAreaGrowth : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(tst_huxcvAreaGrowth)
#include "tst_huxcvAreaGrowth.moc"
