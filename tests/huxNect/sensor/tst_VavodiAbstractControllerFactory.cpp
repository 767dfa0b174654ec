#include "VavodiAbstractControllerFactory.h"
#include "huxScriptedSkeletonSensor.h"

#include <QScopedPointer>
#include <QTest>

namespace {
// a second sensor kind, to tell creators apart
class OtherController : public ScriptedController
{
    Q_OBJECT
public:
    QString identifier() const override { return QStringLiteral("otherSensor"); }
};

VavodiAbstractController *createOther()
{
    return new OtherController;
}

VavodiAbstractController *createNothing()
{
    return nullptr;
}
} // namespace

class tst_VavodiAbstractControllerFactory : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { VavodiAbstractControllerFactory::destroy(); }

    void singletonLifecycle();
    void firstRegistrationStays();
    void runningNumberAcrossTypes();
    void unknownOrEmptyCreationUsesNoNumber_data();
    void unknownOrEmptyCreationUsesNoNumber();
};

void tst_VavodiAbstractControllerFactory::singletonLifecycle()
{
    QVERIFY(VavodiAbstractControllerFactory::isSingletonNull());
    VavodiAbstractControllerFactory *factory = VavodiAbstractControllerFactory::instance();
    QVERIFY(!VavodiAbstractControllerFactory::isSingletonNull());
    QCOMPARE(VavodiAbstractControllerFactory::instance(), factory);
    QVERIFY(ScriptedController::registerType());
    QScopedPointer<VavodiAbstractController> first(
        factory->create(QStringLiteral("scriptedSensor")));
    QCOMPARE(first->objectName(), QStringLiteral("ScriptedController0"));

    VavodiAbstractControllerFactory::destroy();
    QVERIFY(VavodiAbstractControllerFactory::isSingletonNull());
    // a new factory is empty and counts from 0 again
    factory = VavodiAbstractControllerFactory::instance();
    QVERIFY(factory->creators().isEmpty());
    QVERIFY(!factory->create(QStringLiteral("scriptedSensor")));
    QVERIFY(ScriptedController::registerType());
    QScopedPointer<VavodiAbstractController> again(
        factory->create(QStringLiteral("scriptedSensor")));
    QCOMPARE(again->objectName(), QStringLiteral("ScriptedController0"));
}

void tst_VavodiAbstractControllerFactory::firstRegistrationStays()
{
    VavodiAbstractControllerFactory *factory = VavodiAbstractControllerFactory::instance();
    QVERIFY(ScriptedController::registerType());
    QVERIFY(!factory->registerControllerType(QStringLiteral("scriptedSensor"), &createOther));
    QVERIFY(!factory->registerControllerType(QStringLiteral("nullCreator"), nullptr));
    QCOMPARE(factory->creators(), QList<QString> { QStringLiteral("scriptedSensor") });
    QScopedPointer<VavodiAbstractController> controller(
        factory->create(QStringLiteral("scriptedSensor")));
    QCOMPARE(controller->identifier(), QStringLiteral("scriptedSensor"));
}

void tst_VavodiAbstractControllerFactory::runningNumberAcrossTypes()
{
    VavodiAbstractControllerFactory *factory = VavodiAbstractControllerFactory::instance();
    QVERIFY(ScriptedController::registerType());
    QVERIFY(factory->registerControllerType(QStringLiteral("otherSensor"), &createOther));
    QScopedPointer<VavodiAbstractController> first(factory->create(QStringLiteral("otherSensor")));
    QScopedPointer<VavodiAbstractController> second(
        factory->create(QStringLiteral("scriptedSensor")));
    QCOMPARE(first->objectName(), QStringLiteral("OtherController0"));
    QCOMPARE(second->objectName(), QStringLiteral("ScriptedController1"));
    // the slot form, as a host calls it by name
    VavodiAbstractController *third = nullptr;
    QVERIFY(QMetaObject::invokeMethod(factory, "create",
                                      Q_RETURN_ARG(VavodiAbstractController *, third),
                                      Q_ARG(QString, QStringLiteral("otherSensor"))));
    QScopedPointer<VavodiAbstractController> thirdOwner(third);
    QCOMPARE(third->objectName(), QStringLiteral("OtherController2"));
}

void tst_VavodiAbstractControllerFactory::unknownOrEmptyCreationUsesNoNumber_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("never registered") << QStringLiteral("noSuchSensor");
    QTest::newRow("creator makes nothing") << QStringLiteral("emptySensor");
}

void tst_VavodiAbstractControllerFactory::unknownOrEmptyCreationUsesNoNumber()
{
    QFETCH(QString, type);
    VavodiAbstractControllerFactory *factory = VavodiAbstractControllerFactory::instance();
    QVERIFY(ScriptedController::registerType());
    QVERIFY(factory->registerControllerType(QStringLiteral("emptySensor"), &createNothing));
    QVERIFY(!factory->create(type));
    QScopedPointer<VavodiAbstractController> controller(
        factory->create(QStringLiteral("scriptedSensor")));
    QCOMPARE(controller->objectName(), QStringLiteral("ScriptedController0"));
}

QTEST_MAIN(tst_VavodiAbstractControllerFactory)
#include "tst_VavodiAbstractControllerFactory.moc"
