#include "huxSettingValueAs.h"
#include "huxVeltaptouchSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using huxSettings::Veltaptouch::ScreenCalibration;

class tst_huxSettingValueAs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { huxSettings::Veltaptouch::registerMetaTypes(); }
    void convertsOrFallsBackToTheDefault_data();
    void convertsOrFallsBackToTheDefault();
    void userTypeReadBackOnlyWhereItWasWritten();
};

void tst_huxSettingValueAs::convertsOrFallsBackToTheDefault_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("expectedConverted");
    QTest::newRow("a number") << QVariant(7) << 7 << true;
    QTest::newRow("number text, as an INI file gives it")
        << QVariant(QStringLiteral("12")) << 12 << true;
    QTest::newRow("text that is no number") << QVariant(QStringLiteral("twelve")) << 0 << false;
    QTest::newRow("nothing stored") << QVariant() << 0 << false;
}

void tst_huxSettingValueAs::convertsOrFallsBackToTheDefault()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    QFETCH(bool, expectedConverted);
    bool converted = !expectedConverted;
    QCOMPARE(settingValueAs<int>(stored, &converted), expected);
    QCOMPARE(converted, expectedConverted);
    QCOMPARE(settingValueAs<int>(stored), expected); // without asking which
}

// A calibration written to an INI file comes back as one; a text written
// under another key must not be taken for a calibration.
void tst_huxSettingValueAs::userTypeReadBackOnlyWhereItWasWritten()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    ScreenCalibration calibration;
    calibration.o1 = QPointF(0.25, 0.5);
    calibration.a = QVector3D(1, 2, 3);
    calibration.d = QVector3D(-4, 5, 0.5);
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("calibration"), QVariant::fromValue(calibration));
        file.setValue(QStringLiteral("text"), QStringLiteral("not a calibration"));
        file.sync();
        QCOMPARE(file.status(), QSettings::NoError);
    }
    QSettings file(path, QSettings::IniFormat);
    bool converted = false;
    QCOMPARE(
        settingValueAs<ScreenCalibration>(file.value(QStringLiteral("calibration")), &converted),
        calibration);
    QVERIFY(converted);
    QCOMPARE(settingValueAs<ScreenCalibration>(file.value(QStringLiteral("text")), &converted),
             ScreenCalibration());
    QVERIFY(!converted);
}

QTEST_GUILESS_MAIN(tst_huxSettingValueAs)

#include "tst_huxSettingValueAs.moc"
