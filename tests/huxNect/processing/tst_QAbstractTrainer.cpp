#include "QAbstractTrainer.h"

#include <QTest>

namespace {
class Trainer : public QAbstractTrainer
{
    Q_OBJECT
public:
    using QAbstractTrainer::QAbstractTrainer;
    QString identifier() const override { return QStringLiteral("trainer"); }
    int update() override { return 0; }
    void addSample(const QVector<double> &, int) override { }
    bool train() override { return false; }
    bool saveModel() override { return false; }
};
} // namespace

class tst_QAbstractTrainer : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAndCopies();
};

void tst_QAbstractTrainer::defaultsAndCopies()
{
    Trainer trainer;
    QCOMPARE(trainer.subsetRatio(), 0.5);
    QCOMPARE(trainer.seed(), 21377327);
    QCOMPARE(trainer.modelFileName(), QStringLiteral("model.gbt"));
    QCOMPARE(trainer.modelName(), QStringLiteral("handPositionModel"));

    trainer.setSubsetRatio(0.8);
    trainer.setSeed(7);
    trainer.setModelFileName(QStringLiteral("left.gbt"));
    trainer.setModelName(QStringLiteral("leftHand"));
    const Trainer copy(trainer);
    QCOMPARE(copy.subsetRatio(), 0.8);
    QCOMPARE(copy.seed(), 7);
    QCOMPARE(copy.modelFileName(), QStringLiteral("left.gbt"));
    QCOMPARE(copy.modelName(), QStringLiteral("leftHand"));
}

QTEST_APPLESS_MAIN(tst_QAbstractTrainer)
#include "tst_QAbstractTrainer.moc"
