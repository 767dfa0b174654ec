#include <QTest>
class tst_cvQtHelper : public QObject
{
    Q_OBJECT
};
QTEST_APPLESS_MAIN(tst_cvQtHelper)
#include "tst_cvQtHelper.moc"
