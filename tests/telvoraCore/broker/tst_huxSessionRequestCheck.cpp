// What the broker refuses to start a session server for.

#include "huxSessionRequestCheck.h"

#include <QtTest>

namespace {

constexpr qint64 DefaultMaxPixels = 3840 * 2160;

const QString SidesOutOfRange =
    QStringLiteral("Session size %1 is out of range: each side must be 1 to 8191 pixels");
const QString TooManyPixels =
    QStringLiteral("Session size %1 is larger than this broker serves (at most %2 pixels)");
const QString DpiAllowed = QStringLiteral("a number above 0 and at most 2000 is allowed");
const QString ScreenSizeAllowed =
    QStringLiteral("WIDTHxHEIGHT with each side 1 to 8191 pixels is allowed");

} // namespace

class tst_huxSessionRequestCheck : public QObject
{
    Q_OBJECT

private slots:
    void refusal_data();
    void refusal();
};

void tst_huxSessionRequestCheck::refusal_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<QString>("refusal"); // empty: served

    const QSize fine(1344, 756);
    const auto size = [](const QSize &s, qint64 maxPixels = DefaultMaxPixels) {
        const QString text = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        return QStringList { SidesOutOfRange.arg(text), TooManyPixels.arg(text).arg(maxPixels) };
    };

    QTest::newRow("usual window") << fine << QVariantMap() << DefaultMaxPixels << QString();
    QTest::newRow("0x0") << QSize(0, 0) << QVariantMap() << DefaultMaxPixels
                         << size(QSize(0, 0)).at(0);
    QTest::newRow("invalid QSize")
        << QSize() << QVariantMap() << DefaultMaxPixels << size(QSize()).at(0);
    QTest::newRow("0 wide") << QSize(0, 756) << QVariantMap() << DefaultMaxPixels
                            << size(QSize(0, 756)).at(0);
    QTest::newRow("negative") << QSize(-1344, 756) << QVariantMap() << DefaultMaxPixels
                              << size(QSize(-1344, 756)).at(0);
    QTest::newRow("1x1") << QSize(1, 1) << QVariantMap() << DefaultMaxPixels << QString();
    QTest::newRow("8191x1") << QSize(8191, 1) << QVariantMap() << DefaultMaxPixels << QString();
    QTest::newRow("8192x1") << QSize(8192, 1) << QVariantMap() << DefaultMaxPixels
                            << size(QSize(8192, 1)).at(0);
    QTest::newRow("3840x2160, the limit")
        << QSize(3840, 2160) << QVariantMap() << DefaultMaxPixels << QString();
    QTest::newRow("3841x2160") << QSize(3841, 2160) << QVariantMap() << DefaultMaxPixels
                               << size(QSize(3841, 2160)).at(1);
    QTest::newRow("8000x8000") << QSize(8000, 8000) << QVariantMap() << DefaultMaxPixels
                               << size(QSize(8000, 8000)).at(1);
    QTest::newRow("8191x8191") << QSize(8191, 8191) << QVariantMap() << DefaultMaxPixels
                               << size(QSize(8191, 8191)).at(1);
    QTest::newRow("8191x8191 within a larger limit")
        << QSize(8191, 8191) << QVariantMap() << qint64(8191) * 8191 << QString();
    QTest::newRow("sides beyond a larger limit")
        << QSize(8192, 8192) << QVariantMap() << qint64(100000000) << size(QSize(8192, 8192)).at(0);
    // width x height overflows an int
    QTest::newRow("65536x65536") << QSize(65536, 65536) << QVariantMap() << DefaultMaxPixels
                                 << size(QSize(65536, 65536)).at(0);

    const auto dpi = [](const QVariant &value) {
        return QVariantMap { { "dpi", value } };
    };
    const QString dpiOutOfRange = QStringLiteral("Option dpi %1 is out of range: ") + DpiAllowed;
    const QString dpiNoNumber = QStringLiteral("Option dpi is no number: ") + DpiAllowed;
    QTest::newRow("dpi 96") << fine << dpi(96) << DefaultMaxPixels << QString();
    QTest::newRow("dpi 120.5") << fine << dpi(120.5) << DefaultMaxPixels << QString();
    QTest::newRow("dpi as text") << fine << dpi("144") << DefaultMaxPixels << QString();
    QTest::newRow("dpi 2000") << fine << dpi(2000) << DefaultMaxPixels << QString();
    QTest::newRow("dpi 0") << fine << dpi(0) << DefaultMaxPixels << dpiOutOfRange.arg(0);
    QTest::newRow("dpi -96") << fine << dpi(-96) << DefaultMaxPixels << dpiOutOfRange.arg(-96);
    QTest::newRow("dpi 2000.5") << fine << dpi(2000.5) << DefaultMaxPixels
                                << dpiOutOfRange.arg(2000.5);
    QTest::newRow("dpi 1e300") << fine << dpi(1e300) << DefaultMaxPixels
                               << dpiOutOfRange.arg(1e300);
    QTest::newRow("dpi nan") << fine << dpi("nan") << DefaultMaxPixels << dpiNoNumber;
    QTest::newRow("dpi inf") << fine << dpi("inf") << DefaultMaxPixels << dpiNoNumber;
    QTest::newRow("dpi word") << fine << dpi("large") << DefaultMaxPixels << dpiNoNumber;
    QTest::newRow("dpi switch") << fine << dpi(QVariant()) << DefaultMaxPixels << dpiNoNumber;
    QTest::newRow("dpi true") << fine << dpi(true) << DefaultMaxPixels << dpiNoNumber;

    const auto screen = [](const QVariant &value) {
        return QVariantMap { { "screen-size", value } };
    };
    const QString screenOutOfRange =
        QStringLiteral("Option screen-size %1 is out of range: ") + ScreenSizeAllowed;
    const QString screenNoForm =
        QStringLiteral("Option screen-size is not of the form WIDTHxHEIGHT: ") + ScreenSizeAllowed;
    QTest::newRow("screen 1920x1080")
        << fine << screen("1920x1080") << DefaultMaxPixels << QString();
    // a client may stream a part of a screen larger than its session
    QTest::newRow("screen 8191x8191")
        << fine << screen("8191x8191") << DefaultMaxPixels << QString();
    QTest::newRow("screen 0x0") << fine << screen("0x0") << DefaultMaxPixels
                                << screenOutOfRange.arg("0x0");
    QTest::newRow("screen 8192x1080")
        << fine << screen("8192x1080") << DefaultMaxPixels << screenOutOfRange.arg("8192x1080");
    QTest::newRow("screen leading zeros")
        << fine << screen("0001920x01080") << DefaultMaxPixels << QString();
    QTest::newRow("screen ten digits")
        << fine << screen("1920000000x1") << DefaultMaxPixels << screenNoForm;
    QTest::newRow("screen negative")
        << fine << screen("-1920x1080") << DefaultMaxPixels << screenNoForm;
    QTest::newRow("screen with a star")
        << fine << screen("1920*1080") << DefaultMaxPixels << screenNoForm;
    QTest::newRow("screen with spaces")
        << fine << screen(" 1920x1080") << DefaultMaxPixels << screenNoForm;
    QTest::newRow("screen one side") << fine << screen("1920x") << DefaultMaxPixels << screenNoForm;
    QTest::newRow("screen empty") << fine << screen("") << DefaultMaxPixels << screenNoForm;
    QTest::newRow("screen switch")
        << fine << screen(QVariant()) << DefaultMaxPixels << screenNoForm;

    QVariantMap others { { "roomId", "R 12" }, { "fakeMode", "ready" }, { "size", "0x0" } };
    QTest::newRow("other options are not the broker's")
        << fine << others << DefaultMaxPixels << QString();
    QVariantMap bad { { "dpi", 0 }, { "screen-size", "0x0" } };
    QTest::newRow("the size is told first")
        << QSize(0, 0) << bad << DefaultMaxPixels << size(QSize(0, 0)).at(0);
    QTest::newRow("then dpi") << fine << bad << DefaultMaxPixels << dpiOutOfRange.arg(0);
}

void tst_huxSessionRequestCheck::refusal()
{
    QFETCH(QSize, size);
    QFETCH(QVariantMap, options);
    QFETCH(qint64, maxPixels);
    QFETCH(QString, refusal);

    QCOMPARE(huxSessionRequestCheck(maxPixels).refusal(size, options), refusal);
}

QTEST_GUILESS_MAIN(tst_huxSessionRequestCheck)
#include "tst_huxSessionRequestCheck.moc"
