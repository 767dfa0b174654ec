#include "huxAbstractVideoDecoderFactory.h"
#include "huxAbstractVideoEncoderFactory.h"
#include "nullVideoDecoder.h"

#include <QtTest>

#include <memory>

namespace {

// Codecs that do nothing but carry a class name.
class firstDecoder : public nullVideoDecoder
{
    Q_OBJECT
public:
    static huxAbstractVideoDecoder *create() { return new firstDecoder; }
};

class secondDecoder : public firstDecoder
{
    Q_OBJECT
public:
    static huxAbstractVideoDecoder *create() { return new secondDecoder; }
};

class firstEncoder : public huxAbstractVideoEncoder
{
    Q_OBJECT
public:
    static huxAbstractVideoEncoder *create() { return new firstEncoder; }
    ~firstEncoder() override = default;
    int update() override { return 1; }
    QByteArray encodedOutput() const override { return QByteArray(); }
    QSize outputSize() const override { return QSize(); }
    void updateFrameRate(int) override { }
    void updateBandwidth(int) override { }
    bool isFirstFrame() const override { return false; }
    bool isIntraFrame() const override { return false; }
    void forceIntraFrame(int) override { }
};

class secondEncoder : public firstEncoder
{
    Q_OBJECT
public:
    static huxAbstractVideoEncoder *create() { return new secondEncoder; }
};

// What differs between the two factories, so one test body serves both.
struct decoderKind
{
    using Factory = huxAbstractVideoDecoderFactory;
    using Codec = huxAbstractVideoDecoder;
    static bool registerType(Factory *f, const QString &type, Codec *(*creator)())
    {
        return f->registerDecoderType(type, creator);
    }
    static constexpr Codec *(*first)() = &firstDecoder::create;
    static constexpr Codec *(*second)() = &secondDecoder::create;
    static constexpr const char *firstClass = "firstDecoder";
    static constexpr const char *secondClass = "secondDecoder";
};

struct encoderKind
{
    using Factory = huxAbstractVideoEncoderFactory;
    using Codec = huxAbstractVideoEncoder;
    static bool registerType(Factory *f, const QString &type, Codec *(*creator)())
    {
        return f->registerEncoderType(type, creator);
    }
    static constexpr Codec *(*first)() = &firstEncoder::create;
    static constexpr Codec *(*second)() = &secondEncoder::create;
    static constexpr const char *firstClass = "firstEncoder";
    static constexpr const char *secondClass = "secondEncoder";
};

// The encoder base's destructor is protected: codecs are deleted as QObjects.
using codecPointer = std::unique_ptr<QObject>;

template<typename Kind> void checkSingletonLifecycle()
{
    using Factory = typename Kind::Factory;
    QVERIFY(Factory::isSingletonNull());
    Factory *factory = Factory::instance();
    QVERIFY(factory);
    QCOMPARE(Factory::instance(), factory);
    QVERIFY(!Factory::isSingletonNull());
    QVERIFY(Kind::registerType(factory, "first", Kind::first));

    Factory::destroy();
    QVERIFY(Factory::isSingletonNull());
    Factory::destroy(); // again: nothing to do
    QVERIFY(Factory::instance()->creators().isEmpty());

    // the framework destroys factories through their common base
    huxAbstractFactory *base = Factory::instance();
    base->destroyObject();
    QVERIFY(Factory::isSingletonNull());
}

template<typename Kind> void checkRegistrationAndCreation()
{
    using Factory = typename Kind::Factory;
    Factory *factory = Factory::instance();
    QVERIFY(Kind::registerType(factory, "first", Kind::first));
    QVERIFY(!Kind::registerType(factory, "first", Kind::second));
    QVERIFY(Kind::registerType(factory, "second", Kind::second));
    const QList<QString> types = factory->creators();
    QCOMPARE(QSet<QString>(types.cbegin(), types.cend()), (QSet<QString> { "first", "second" }));

    // an unknown name creates nothing and uses no number
    QCOMPARE(factory->create("unknown"), nullptr);
    // the first registration stayed; numbers run across types, per factory class
    const codecPointer a(factory->create("first"));
    QVERIFY(a);
    QCOMPARE(a->metaObject()->className(), Kind::firstClass);
    QCOMPARE(a->objectName(), QString::fromLatin1(Kind::firstClass) + "0");
    const codecPointer b(factory->create("second"));
    QCOMPARE(b->objectName(), QString::fromLatin1(Kind::secondClass) + "1");

    // created objects outlive the factory, and the number outlives it too
    Factory::destroy();
    QCOMPARE(a->objectName(), QString::fromLatin1(Kind::firstClass) + "0");
    factory = Factory::instance();
    QVERIFY(Kind::registerType(factory, "first", Kind::first));
    const codecPointer c(factory->create("first"));
    QCOMPARE(c->objectName(), QString::fromLatin1(Kind::firstClass) + "2");
    Factory::destroy();
}

} // namespace

// The decoder factory and the encoder factory, one test body for both.
class tst_huxAbstractVideoDecoderFactory : public QObject
{
    Q_OBJECT
private slots:
    void decoderFactorySingleton() { checkSingletonLifecycle<decoderKind>(); }
    void encoderFactorySingleton() { checkSingletonLifecycle<encoderKind>(); }
    void decoderFactoryCreates() { checkRegistrationAndCreation<decoderKind>(); }
    void encoderFactoryCreates() { checkRegistrationAndCreation<encoderKind>(); }
    void createIsASlot();
};

void tst_huxAbstractVideoDecoderFactory::createIsASlot()
{
    huxAbstractVideoDecoderFactory *factory = huxAbstractVideoDecoderFactory::instance();
    const QMetaObject *meta = factory->metaObject();
    const int index = meta->indexOfSlot("create(QString)");
    QVERIFY(index >= 0);
    QCOMPARE(meta->method(index).parameterNames(), QList<QByteArray> { "type" });

    QVERIFY(factory->registerDecoderType("first", &firstDecoder::create));
    huxAbstractVideoDecoder *created = nullptr;
    QVERIFY(QMetaObject::invokeMethod(factory, "create", Qt::DirectConnection,
                                      Q_RETURN_ARG(huxAbstractVideoDecoder *, created),
                                      Q_ARG(QString, "first")));
    const codecPointer owner(created);
    QVERIFY(qobject_cast<firstDecoder *>(created));
    huxAbstractVideoDecoderFactory::destroy();
}

QTEST_GUILESS_MAIN(tst_huxAbstractVideoDecoderFactory)
#include "tst_huxAbstractVideoDecoderFactory.moc"
