#include <QTest>
class tst_huxcvSampling : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(tst_huxcvSampling)
#include "tst_huxcvSampling.moc"
