#include "QAbstractVeltapTouchControllerFactory.h"
#include "huxScriptedVeltapTouchProducer.h"

#include <QTest>

#include <memory>

namespace {

class OtherProducer : public huxScriptedVeltapTouchProducer
{
    Q_OBJECT
};

QAbstractVeltapTouchController *createScripted()
{
    return new huxScriptedVeltapTouchProducer;
}
QAbstractVeltapTouchController *createOther()
{
    return new OtherProducer;
}
QAbstractVeltapTouchController *createNothing()
{
    return nullptr;
}

} // namespace

using Factory = QAbstractVeltapTouchControllerFactory;

class tst_QAbstractVeltapTouchControllerFactory : public QObject
{
    Q_OBJECT
private slots:
    void singletonLifetime();
    void registrationKeepsTheFirstCreator();
    void createdProducersAreNumberedAcrossTypes();
};

void tst_QAbstractVeltapTouchControllerFactory::singletonLifetime()
{
    QVERIFY(Factory::isSingletonNull());
    Factory *factory = Factory::instance();
    QVERIFY(factory);
    QCOMPARE(Factory::instance(), factory);
    QVERIFY(factory->registerControllerType(QStringLiteral("scripted"), createScripted));

    Factory::destroy();
    QVERIFY(Factory::isSingletonNull());
    QVERIFY(Factory::instance()->creators().isEmpty());
    // the factory base's operation does the same
    static_cast<huxAbstractFactory *>(Factory::instance())->destroyObject();
    QVERIFY(Factory::isSingletonNull());
}

void tst_QAbstractVeltapTouchControllerFactory::registrationKeepsTheFirstCreator()
{
    Factory *factory = Factory::instance();
    QVERIFY(factory->registerControllerType(QStringLiteral("a"), createScripted));
    QVERIFY(!factory->registerControllerType(QStringLiteral("a"), createOther));
    QVERIFY(!factory->registerControllerType(QStringLiteral("b"), nullptr));
    QCOMPARE(factory->creators(), QList<QString> { QStringLiteral("a") });
    std::unique_ptr<QAbstractVeltapTouchController> made(factory->create(QStringLiteral("a")));
    QCOMPARE(made->metaObject()->className(), "huxScriptedVeltapTouchProducer");
    Factory::destroy();
}

void tst_QAbstractVeltapTouchControllerFactory::createdProducersAreNumberedAcrossTypes()
{
    Factory *factory = Factory::instance();
    QVERIFY(factory->registerControllerType(QStringLiteral("scripted"), createScripted));
    QVERIFY(factory->registerControllerType(QStringLiteral("other"), createOther));
    QVERIFY(factory->registerControllerType(QStringLiteral("nothing"), createNothing));

    // failures use up no number: an unknown name, and a creator that made nothing
    QVERIFY(!factory->create(QStringLiteral("unknown")));
    QVERIFY(!factory->create(QStringLiteral("nothing")));

    std::unique_ptr<QAbstractVeltapTouchController> first(
        factory->create(QStringLiteral("scripted")));
    std::unique_ptr<QAbstractVeltapTouchController> second(
        factory->create(QStringLiteral("other")));
    // the one made in the previous test took number 0
    QCOMPARE(first->objectName(), QStringLiteral("huxScriptedVeltapTouchProducer1"));
    QCOMPARE(second->objectName(), QStringLiteral("OtherProducer2"));

    // also reachable as a meta-object slot
    QAbstractVeltapTouchController *third = nullptr;
    QVERIFY(QMetaObject::invokeMethod(factory, "create",
                                      Q_RETURN_ARG(QAbstractVeltapTouchController *, third),
                                      Q_ARG(QString, QStringLiteral("scripted"))));
    std::unique_ptr<QAbstractVeltapTouchController> owned(third);
    QCOMPARE(third->objectName(), QStringLiteral("huxScriptedVeltapTouchProducer3"));
    Factory::destroy();
}

QTEST_GUILESS_MAIN(tst_QAbstractVeltapTouchControllerFactory)
#include "tst_QAbstractVeltapTouchControllerFactory.moc"
