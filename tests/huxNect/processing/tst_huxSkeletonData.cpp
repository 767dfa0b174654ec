#include "huxSkeletonData.h"
#include "huxSyntheticUser.h"

#include <QRegularExpression>
#include <QTest>

class tst_huxSkeletonData : public QObject
{
    Q_OBJECT
private slots:
    void describesItself();
    void holdsACopyOfTheFrame();
};

void tst_huxSkeletonData::describesItself()
{
    huxSkeletonData data;
    QCOMPARE(data.identifier(), QStringLiteral("huxSkeletonData"));
    QCOMPARE(data.description(),
             QStringLiteral("QSkeletonData object wrapped in a huxAbstractData"));
    QVERIFY(!data.parent());
    QVERIFY(static_cast<QSkeletonData *>(data.data())->isNull());
}

void tst_huxSkeletonData::holdsACopyOfTheFrame()
{
    huxSkeletonData data;
    QSkeletonData frame = huxSyntheticUser(5).nextFrame();
    const QSkeletonData sent = frame;
    data.setData(&frame);
    frame.setId(6);
    QCOMPARE(*static_cast<QSkeletonData *>(data.data()), sent);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no skeleton given"));
    data.setData(nullptr);
    QCOMPARE(*static_cast<QSkeletonData *>(data.data()), sent);
}

QTEST_GUILESS_MAIN(tst_huxSkeletonData)
#include "tst_huxSkeletonData.moc"
