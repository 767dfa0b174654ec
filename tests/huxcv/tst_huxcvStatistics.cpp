#include <QTest>
class tst_huxcvStatistics : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(tst_huxcvStatistics)
#include "tst_huxcvStatistics.moc"
