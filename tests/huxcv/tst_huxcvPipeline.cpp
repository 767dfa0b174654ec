#include <QTest>
class tst_huxcvPipeline : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(tst_huxcvPipeline)
#include "tst_huxcvPipeline.moc"
