#include "huxComPointer.h"
#include "huxD3DResultName.h"

#include <d3d9.h>

#include <QTest>

#include <cstdint>
#include <functional>

class tst_d3d9ViewHelpers : public QObject
{
    Q_OBJECT
private slots:
    void resultNames_data();
    void resultNames();
    void releasesOnceAfterLettingGo();
    void emptyValuesAreNeverReleased_data();
    void emptyValuesAreNeverReleased();
    void referenceMoves();
};

namespace {
//! Counts its releases; onRelease runs inside Release().
struct countedObject : IUnknown
{
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        ++releases;
        if (onRelease)
            onRelease();
        return --references;
    }

    ULONG references = 1;
    int releases = 0;
    std::function<void()> onRelease;
};
} // namespace

void tst_d3d9ViewHelpers::resultNames_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("name");

    // codes as Direct3D 9 defines them, written out here on their own
    const struct
    {
        quint32 code;
        const char *name;
    } named[] = {
        { 0x00000000, "D3D_OK" },
        { 0x0876086F, "D3DOK_NOAUTOGEN" },
        { 0x08760875, "S_NOT_RESIDENT" },
        { 0x08760876, "S_RESIDENT_IN_SHARED_MEMORY" },
        { 0x08760877, "S_PRESENT_MODE_CHANGED" },
        { 0x08760878, "S_PRESENT_OCCLUDED" },
        { 0x8876017C, "D3DERR_OUTOFVIDEOMEMORY" },
        { 0x8876021C, "D3DERR_WASSTILLDRAWING" },
        { 0x88760818, "D3DERR_WRONGTEXTUREFORMAT" },
        { 0x88760819, "D3DERR_UNSUPPORTEDCOLOROPERATION" },
        { 0x8876081A, "D3DERR_UNSUPPORTEDCOLORARG" },
        { 0x8876081B, "D3DERR_UNSUPPORTEDALPHAOPERATION" },
        { 0x8876081C, "D3DERR_UNSUPPORTEDALPHAARG" },
        { 0x8876081D, "D3DERR_TOOMANYOPERATIONS" },
        { 0x8876081E, "D3DERR_CONFLICTINGTEXTUREFILTER" },
        { 0x8876081F, "D3DERR_UNSUPPORTEDFACTORVALUE" },
        { 0x88760821, "D3DERR_CONFLICTINGRENDERSTATE" },
        { 0x88760822, "D3DERR_UNSUPPORTEDTEXTUREFILTER" },
        { 0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE" },
        { 0x88760827, "D3DERR_DRIVERINTERNALERROR" },
        { 0x88760866, "D3DERR_NOTFOUND" },
        { 0x88760867, "D3DERR_MOREDATA" },
        { 0x88760868, "D3DERR_DEVICELOST" },
        { 0x88760869, "D3DERR_DEVICENOTRESET" },
        { 0x8876086A, "D3DERR_NOTAVAILABLE" },
        { 0x8876086B, "D3DERR_INVALIDDEVICE" },
        { 0x8876086C, "D3DERR_INVALIDCALL" },
        { 0x8876086D, "D3DERR_DRIVERINVALIDCALL" },
        { 0x88760870, "D3DERR_DEVICEREMOVED" },
        { 0x88760874, "D3DERR_DEVICEHUNG" },
        { 0x8876087B, "D3DERR_UNSUPPORTEDOVERLAY" },
        { 0x8876087C, "D3DERR_UNSUPPORTEDOVERLAYFORMAT" },
        { 0x8876087D, "D3DERR_CANNOTPROTECTCONTENT" },
        { 0x8876087E, "D3DERR_UNSUPPORTEDCRYPTO" },
        { 0x88760884, "D3DERR_PRESENT_STATISTICS_DISJOINT" },
    };
    for (const auto &result : named)
        QTest::newRow(result.name) << result.code << QString::fromLatin1(result.name);

    // without a name: lower-case hexadecimal digits, no padding
    QTest::newRow("E_FAIL") << quint32(0x80004005) << QStringLiteral("0x80004005");
    QTest::newRow("one") << quint32(1) << QStringLiteral("0x1");
    QTest::newRow("next to a named code") << quint32(0x8876086E) << QStringLiteral("0x8876086e");
}

void tst_d3d9ViewHelpers::resultNames()
{
    QFETCH(quint32, code);
    QFETCH(QString, name);
    QCOMPARE(huxD3DResultName(HRESULT(code)), name);
}

void tst_d3d9ViewHelpers::releasesOnceAfterLettingGo()
{
    countedObject object;
    {
        huxComPointer<IUnknown> pointer(&object);
        // a Release() that looks back finds the holder empty already
        object.onRelease = [&] {
            QVERIFY(pointer.isEmpty());
        };
        pointer.reset();
        QCOMPARE(object.releases, 1);
        pointer.reset();
        QCOMPARE(object.releases, 1);
    }
    QCOMPARE(object.releases, 1);

    countedObject scoped;
    {
        huxComPointer<IUnknown> pointer(&scoped);
        QCOMPARE(pointer.get(), &scoped);
    }
    QCOMPARE(scoped.releases, 1);
}

void tst_d3d9ViewHelpers::emptyValuesAreNeverReleased_data()
{
    QTest::addColumn<quintptr>("value");
    QTest::newRow("null") << quintptr(0);
    QTest::newRow("all ones") << ~quintptr(0);
}

void tst_d3d9ViewHelpers::emptyValuesAreNeverReleased()
{
    QFETCH(quintptr, value);
    // Release() on either value would crash
    huxComPointer<IUnknown> pointer(reinterpret_cast<IUnknown *>(value));
    QVERIFY(pointer.isEmpty());
    QVERIFY(!pointer);
    QCOMPARE(pointer.get(), nullptr);
    pointer.reset();
    countedObject object;
    pointer.reset(&object);
    pointer.reset(reinterpret_cast<IUnknown *>(value));
    QCOMPARE(object.releases, 1);
}

void tst_d3d9ViewHelpers::referenceMoves()
{
    countedObject first;
    countedObject second;
    huxComPointer<IUnknown> source(&first);
    huxComPointer<IUnknown> target(std::move(source));
    QVERIFY(source.isEmpty());
    QCOMPARE(target.get(), &first);
    QCOMPARE(first.releases, 0);

    // an out parameter receives a new reference after the old one is released
    IUnknown **out = target.releaseAndGetAddressOf();
    QCOMPARE(first.releases, 1);
    *out = &second;
    QCOMPARE(target.get(), &second);

    target = std::move(source);
    QCOMPARE(second.releases, 1);
    QVERIFY(target.isEmpty());
}

QTEST_MAIN(tst_d3d9ViewHelpers)
#include "tst_d3d9ViewHelpers.moc"
