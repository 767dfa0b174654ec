#include "huxAbstractProcess.h"
#include "huxAbstractProcessFactory.h"
#include "huxProcessRegistration_p.h"

#include <QTest>

#include <memory>

namespace {
// A process that tells which creator made it.
class MadeProcess : public huxAbstractProcess
{
public:
    MadeProcess(const QString &identifier, const QString &maker)
        : m_identifier(identifier)
        , m_maker(maker)
    { }
    QString identifier() const override { return m_identifier; }
    int update() override { return 0; }
    QString maker() const { return m_maker; }

private:
    QString m_identifier;
    QString m_maker;
};

const QString loadedIdentifier = QStringLiteral("registeredWhileLoading");

// made while the test program loads, as huxcore's own folders make theirs;
// the second one names the same identifier
const huxProcessRegistration first(loadedIdentifier, [] {
    return new MadeProcess(loadedIdentifier, QStringLiteral("first"));
});
const huxProcessRegistration second(loadedIdentifier, [] {
    return new MadeProcess(loadedIdentifier, QStringLiteral("second"));
});

QString makerOf(const QString &identifier)
{
    std::unique_ptr<huxAbstractProcess> process(
        huxAbstractProcessFactory::instance()->create(identifier));
    auto *made = dynamic_cast<MadeProcess *>(process.get());
    return made ? made->maker() : QString();
}
} // namespace

class tst_huxProcessRegistration : public QObject
{
    Q_OBJECT
private slots:
    void everyFactoryStartsWithTheRegisteredProcesses_data();
    void everyFactoryStartsWithTheRegisteredProcesses();
    void firstRegistrationOfAnIdentifierStays();
    void processesRegisteredLaterGoWithTheirFactory();
};

void tst_huxProcessRegistration::everyFactoryStartsWithTheRegisteredProcesses_data()
{
    QTest::addColumn<QString>("identifier");
    // the program asks for it by name only; nothing here refers to the parser
    QTest::newRow("the DICOMDIR parser, registered by its folder")
        << QStringLiteral("huxProcessDicomDirParser");
    QTest::newRow("registered by this program while it loaded") << loadedIdentifier;
}

void tst_huxProcessRegistration::everyFactoryStartsWithTheRegisteredProcesses()
{
    QFETCH(QString, identifier);
    // the first factory, and the new one that instance() makes after destroy()
    for (int factory = 0; factory < 2; ++factory) {
        std::unique_ptr<huxAbstractProcess> process(
            huxAbstractProcessFactory::instance()->create(identifier));
        QVERIFY2(process, qPrintable(QStringLiteral("factory %1").arg(factory)));
        QCOMPARE(process->identifier(), identifier);
        huxAbstractProcessFactory::destroy();
    }
}

void tst_huxProcessRegistration::firstRegistrationOfAnIdentifierStays()
{
    QCOMPARE(makerOf(loadedIdentifier), QStringLiteral("first"));
    // nor can a plug-in take the identifier over later
    QVERIFY(!huxAbstractProcessFactory::instance()->registerProcess(loadedIdentifier, [] {
        return new MadeProcess(loadedIdentifier, QStringLiteral("plug-in"));
    }));
    QCOMPARE(makerOf(loadedIdentifier), QStringLiteral("first"));
}

void tst_huxProcessRegistration::processesRegisteredLaterGoWithTheirFactory()
{
    const QString pluginIdentifier = QStringLiteral("registeredByPlugin");
    QVERIFY(huxAbstractProcessFactory::instance()->registerProcess(pluginIdentifier, [=] {
        return new MadeProcess(pluginIdentifier, QStringLiteral("plug-in"));
    }));
    QCOMPARE(makerOf(pluginIdentifier), QStringLiteral("plug-in"));

    huxAbstractProcessFactory::destroy();
    QVERIFY(!huxAbstractProcessFactory::instance()->isRegistered(pluginIdentifier));
    QCOMPARE(makerOf(loadedIdentifier), QStringLiteral("first"));
}

QTEST_GUILESS_MAIN(tst_huxProcessRegistration)
#include "tst_huxProcessRegistration.moc"
