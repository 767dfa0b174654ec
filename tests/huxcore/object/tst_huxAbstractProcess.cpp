#include "huxAbstractData.h"
#include "huxAbstractProcess.h"
#include "huxAbstractProcessFactory.h"
#include "huxDicomDirData.h"
#include "huxSmartPointer.h"
#include "huxStringListData.h"

#include <QPointer>
#include <QTest>

namespace {
// Joins the strings of its input list with the "separator" parameter.
class JoinProcess : public huxAbstractProcess
{
public:
    JoinProcess() = default;
    JoinProcess(const JoinProcess &other)
        : huxAbstractProcess(other)
    { }
    QString identifier() const override { return QStringLiteral("joinProcess"); }
    int update() override
    {
        auto *list = qobject_cast<huxStringListData *>(input(0));
        if (!list)
            return 1;
        m_result.setData({ list->data().join(parameter(QStringLiteral("separator")).toString()) });
        setOutput(&m_result);
        return 0;
    }

private:
    huxStringListData m_result;
};
} // namespace

class tst_huxAbstractProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void factoryCreatesRegisteredProcesses();
    void lastSmartPointerDeletesProcess();
    void processRunsOnInputsAndParameters();
};

void tst_huxAbstractProcess::initTestCase()
{
    QVERIFY(huxAbstractProcessFactory::instance()->registerProcess(QStringLiteral("joinProcess"),
                                                                   [] { return new JoinProcess; }));
}

void tst_huxAbstractProcess::factoryCreatesRegisteredProcesses()
{
    huxAbstractProcessFactory *factory = huxAbstractProcessFactory::instance();
    QVERIFY(
        !factory->registerProcess(QStringLiteral("joinProcess"), [] { return new JoinProcess; }));
    QVERIFY(!factory->registerProcess(QStringLiteral("emptyCreator"), {}));

    QVERIFY(!factory->create(QStringLiteral("cvPng16Reader")));
    QVERIFY(factory->createSmartPointer(QStringLiteral("cvPng16Reader")).isNull());

    std::unique_ptr<huxAbstractProcess> process(factory->create(QStringLiteral("joinProcess")));
    QVERIFY(process);
    QCOMPARE(process->identifier(), QStringLiteral("joinProcess"));
}

void tst_huxAbstractProcess::lastSmartPointerDeletesProcess()
{
    QPointer<huxAbstractProcess> watched;
    {
        huxSmartPointer<huxAbstractProcess> first =
            huxAbstractProcessFactory::instance()->createSmartPointer(
                QStringLiteral("joinProcess"));
        QVERIFY(first);
        watched = first.data();
        huxSmartPointer<huxAbstractProcess> second = first;
        QCOMPARE(watched->referenceCount(), 2);
        first.reset();
        QVERIFY(watched);
        huxSmartPointer<huxAbstractProcess> moved = std::move(second);
        QCOMPARE(watched->referenceCount(), 1);
    }
    QVERIFY(watched.isNull());
}

void tst_huxAbstractProcess::processRunsOnInputsAndParameters()
{
    huxStringListData input;
    input.setData({ QStringLiteral("a"), QStringLiteral("b") });
    JoinProcess process;
    process.setInput(&input, 0);
    process.setParameter(QStringLiteral("separator"), QStringLiteral("+"));

    // a copy takes parameters and inputs along
    JoinProcess copy(process);
    for (huxAbstractProcess *p : { static_cast<huxAbstractProcess *>(&process),
                                   static_cast<huxAbstractProcess *>(&copy) }) {
        QCOMPARE(p->run(), 0);
        auto *result = qobject_cast<huxStringListData *>(p->output());
        QVERIFY(result);
        QCOMPARE(result->data(), QStringList { QStringLiteral("a+b") });
    }
    QCOMPARE(JoinProcess().run(), 1);
}

QTEST_GUILESS_MAIN(tst_huxAbstractProcess)
#include "tst_huxAbstractProcess.moc"
