#include "fileModes.h"
#include "huxFileSystemHelper.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxSettingsSections.h"
#include "huxVeltaptouchSettings.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(const huxSettings::Setting *)

using namespace huxSettings;
using testSupport::modeOf;

class tst_huxSettingsManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void roundTripThroughIniFile_data();
    void roundTripThroughIniFile();
    void iniFileIsReadableByOtherTools();
    void unsetValues();
    void handWrittenValues_data();
    void handWrittenValues();
    void changeSignal();
    void systemLevelIsFallbackAndReadOnly();
    void concurrentReadsAndWrites();
    void processWideInstanceUsesSettingsDirectory();
    void userFileIsTheUsersAlone_data();
    void userFileIsTheUsersAlone();

private:
    QString userFile() const { return m_dir->filePath(QStringLiteral("settings.ini")); }
    QString systemFile() const { return m_dir->filePath(QStringLiteral("system.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A sample setting of each kind the store must keep.
static const Setting intSetting(telvoraSectionName, QStringLiteral("intValue"), 7);
static const Setting boolSetting(telvoraSectionName, QStringLiteral("boolValue"), false);
static const Setting stringSetting(telvoraSectionName, QStringLiteral("stringValue"), QString());
static const Setting sizeSetting(applicationSectionName, QStringLiteral("sizeValue"));
static const Setting listSetting(telvoraSectionName, QStringLiteral("listValue"),
                                 QStringList { QStringLiteral("first") });
static const Setting textWithoutDefault(telvoraSectionName, QStringLiteral("textValue"));

static Veltaptouch::Parameters sampleParameters()
{
    Veltaptouch::Parameters p;
    p.handBarycenterSlope = 0.25;
    p.handSegmentationMode = 3;
    p.automaticHandArea = false;
    p.thresholdZMin = -12.5;
    p.interactionDistance = 77.0;
    return p;
}

static Veltaptouch::ScreenCalibration sampleCalibration()
{
    Veltaptouch::ScreenCalibration c;
    c.o1 = QPointF(0.5, -0.25);
    c.a = QVector3D(1, 2, 3);
    c.b = QVector3D(-4, 5.5f, 6);
    c.o2 = QPointF(10, 20);
    c.c = QVector3D(0.125f, 0, 1);
    c.d = QVector3D(7, 8, 9);
    return c;
}

void tst_huxSettingsManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

struct SampleValue
{
    const char *name;
    const Setting *setting;
    QVariant value;
};

static QList<SampleValue> sampleValues()
{
    return {
        { "int", &intSetting, -42 },
        { "bool", &boolSetting, true },
        { "string with separators", &stringSetting, QStringLiteral("a=b; c/d \"\u00e9\" %1") },
        { "QSize", &sizeSetting, QSize(1280, 720) },
        { "Parameters", &Veltaptouch::primaryControllerScreenValues,
          QVariant::fromValue(sampleParameters()) },
        { "ScreenCalibration", &Veltaptouch::secondaryControllerScreenCalibration,
          QVariant::fromValue(sampleCalibration()) },
    };
}

void tst_huxSettingsManager::roundTripThroughIniFile_data()
{
    QTest::addColumn<const Setting *>("setting");
    QTest::addColumn<QVariant>("value");
    for (const SampleValue &sample : sampleValues())
        QTest::newRow(sample.name) << sample.setting << sample.value;
}

void tst_huxSettingsManager::roundTripThroughIniFile()
{
    QFETCH(const Setting *, setting);
    QFETCH(QVariant, value);

    {
        huxSettingsManager writer(userFile());
        QVERIFY(writer.setValue(*setting, value, true));
    }
    huxSettingsManager reader(userFile());
    const QVariant read = reader.value(*setting, true);
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read, value);
}

void tst_huxSettingsManager::iniFileIsReadableByOtherTools()
{
    QStringList expectedKeys;
    {
        huxSettingsManager writer(userFile());
        for (const SampleValue &sample : sampleValues()) {
            QVERIFY(writer.setValue(*sample.setting, sample.value, true));
            expectedKeys.append(sample.setting->path());
        }
    }
    // python's configparser sees every value under its section and key
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        { QStringLiteral("-c"),
          QStringLiteral(
              "import configparser, sys\n"
              "c = configparser.RawConfigParser()\n"
              "c.optionxform = str\n"
              "c.read(sys.argv[1], encoding='utf-8')\n"
              "print(' '.join(sorted(s + '/' + k for s in c.sections() for k in c[s])))\n"),
          userFile() });
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    expectedKeys.sort();
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput().trimmed()),
             expectedKeys.join(QLatin1Char(' ')));
}

void tst_huxSettingsManager::unsetValues()
{
    huxSettingsManager manager(userFile());
    // no default: the caller applies its own
    QVERIFY(!manager.value(Application::pos, true).isValid());
    QVERIFY(!manager.value(Application::size, true).isValid());
    // with a default
    QCOMPARE(manager.valueAsInt(Telvora::brokerPort, true), 2562);
    QVERIFY(!manager.value(Telvora::brokerPort, false).isValid());
    QCOMPARE(manager.value(Veltaptouch::primaryControllerScreenValues, true)
                 .value<Veltaptouch::Parameters>(),
             Veltaptouch::Parameters());

    // a stored text that is no number falls back to the default
    {
        QSettings raw(userFile(), QSettings::IniFormat);
        raw.setValue(Telvora::framesPerSecond.path(), QStringLiteral("fast"));
    }
    huxSettingsManager reader(userFile());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not convert"));
    QCOMPARE(reader.valueAsInt(Telvora::framesPerSecond, true), 30);
}

void tst_huxSettingsManager::handWrittenValues_data()
{
    QTest::addColumn<const Setting *>("setting");
    QTest::addColumn<QByteArray>("written"); // the value's text in the file
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // QSettings reads a text with a comma, written without quotes, as a list
    QTest::newRow("text with a comma")
        << &stringSetting << QByteArray("db1,db2") << QVariant("db1,db2") << "db1,db2";
    QTest::newRow("text with spaces around its commas")
        << &stringSetting << QByteArray("db1 , db2,  db3") << QVariant("db1,db2,db3")
        << "db1,db2,db3";
    QTest::newRow("text in quotes")
        << &stringSetting << QByteArray("\"db1, db2\"") << QVariant("db1, db2") << "db1, db2";
    QTest::newRow("a path with a comma") << &stringSetting << QByteArray("/srv/a,b/ca.pem")
                                         << QVariant("/srv/a,b/ca.pem") << "/srv/a,b/ca.pem";
    QTest::newRow("text with an empty part")
        << &stringSetting << QByteArray(",db1") << QVariant(",db1") << ",db1";
    QTest::newRow("text without a default")
        << &textWithoutDefault << QByteArray("dc=site,dc=example")
        << QVariant(QStringList { "dc=site", "dc=example" }) << "dc=site,dc=example";
    // a list stays a list
    QTest::newRow("list") << &listSetting << QByteArray("a, b")
                          << QVariant(QStringList { "a", "b" }) << "a,b";
    QTest::newRow("list of one") << &listSetting << QByteArray("a") << QVariant(QStringList { "a" })
                                 << "a";
    QTest::newRow("number") << &intSetting << QByteArray(" 12 ") << QVariant(12) << "12";
    // the default for value(), what is written for the text
    QTest::newRow("no number") << &intSetting << QByteArray("abc") << QVariant(7) << "abc";
    QTest::newRow("list for a number") << &intSetting << QByteArray("1,2") << QVariant(7) << "1,2";
}

// Values as a site writes them into the file by hand, not through the store.
void tst_huxSettingsManager::handWrittenValues()
{
    QFETCH(const Setting *, setting);
    QFETCH(QByteArray, written);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    QFile file(userFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("[" + setting->section().toUtf8() + "]\n" + setting->key().toUtf8() + "="
                       + written + "\n")
            > 0);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

    huxSettingsManager reader(userFile());
    if (setting == &intSetting && value == setting->defaultValue())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not convert"));
    const QVariant read = reader.value(*setting, true);
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read, value);
    QCOMPARE(reader.valueAsString(*setting, true), text);
    QCOMPARE(reader.valueAsString(*setting, false), text);
}

// A receiver connected by signature text, as old-style code does.
class ChangeRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QVariantList> changes;
public slots:
    void record(const QString &section, const QString &key, const QVariant &value)
    {
        changes.append({ section, key, value });
    }
};

void tst_huxSettingsManager::changeSignal()
{
    huxSettingsManager manager(userFile());
    ChangeRecorder recorder;
    QVERIFY(QObject::connect(&manager, SIGNAL(settingsChanged(QString, QString, QVariant)),
                             &recorder, SLOT(record(QString, QString, QVariant))));

    QVERIFY(manager.setValue(Touchless::topMenuStretchOut, 0.4, true));
    QCOMPARE(recorder.changes.size(), 1);
    QCOMPARE(recorder.changes.at(0),
             (QVariantList { QStringLiteral("kinect"), QStringLiteral("topMenuStretchOut"), 0.4 }));

    // the same value again is no change
    QVERIFY(manager.setValue(Touchless::topMenuStretchOut, 0.4, true));
    // setting the default of an unset setting is no change either
    QVERIFY(manager.setValue(Telvora::framesPerSecond, 30, true));
    QCOMPARE(recorder.changes.size(), 1);

    // a receiver may read the store while it is notified (no lock is held)
    QVariant seen;
    connect(&manager, &huxSettingsManager::settingsChanged, this,
            [&] { seen = manager.value(Telvora::framesPerSecond, true); });
    QVERIFY(manager.setValue(Telvora::framesPerSecond, 12, true));
    QCOMPARE(seen, QVariant(12));
    QCOMPARE(recorder.changes.size(), 2);
}

void tst_huxSettingsManager::systemLevelIsFallbackAndReadOnly()
{
    {
        QSettings system(systemFile(), QSettings::IniFormat);
        system.setValue(Telvora::brokerHost.path(), QStringLiteral("broker.hospital.example"));
        system.setValue(Telvora::brokerPort.path(), 4000);
    }
    huxSettingsManager manager(userFile(), systemFile());
    QCOMPARE(manager.valueAsString(Telvora::brokerHost, true),
             QStringLiteral("broker.hospital.example"));

    QVERIFY(manager.setValue(Telvora::brokerPort, 5000, true));
    QCOMPARE(manager.valueAsInt(Telvora::brokerPort, true), 5000);

    manager.setTargetLevel(Setting::SystemLevel);
    QCOMPARE(manager.valueAsInt(Telvora::brokerPort, true), 4000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("read-only"));
    QVERIFY(!manager.setValue(Telvora::brokerPort, 6000, true));
    QCOMPARE(
        QSettings(systemFile(), QSettings::IniFormat).value(Telvora::brokerPort.path()).toInt(),
        4000);
}

void tst_huxSettingsManager::concurrentReadsAndWrites()
{
    huxSettingsManager manager(userFile());
    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const int value = manager.valueAsInt(Telvora::bandwidth, true);
            if (value != 20000 && (value < 1 || value > 200))
                ++badReads;
        }
    });
    reader->start();
    for (int i = 1; i <= 200; ++i)
        QVERIFY(manager.setValue(Telvora::bandwidth, i, true));
    stop = true;
    QVERIFY(reader->wait(10000));
    delete reader;
    QCOMPARE(badReads.load(), 0);
    QCOMPARE(manager.valueAsInt(Telvora::bandwidth, true), 200);
}

void tst_huxSettingsManager::userFileIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("before"); // what is at the file's place
    QTest::addColumn<bool>("used"); // read and written
    QTest::addColumn<QString>("refusal"); // the warning when not

    QTest::newRow("nothing yet: folder and file made") << "none" << true << QString();
    QTest::newRow("folder and file open to others: closed to them") << "open" << true << QString();
    QTest::newRow("link to another file")
        << "link" << false << "Not using the file .*settings\\.ini\": it is a symbolic link";
    QTest::newRow("folder others may write")
        << "shared folder" << false << "its folder is not one that only this user may write";
    if (::geteuid() == 0)
        QTest::newRow("file of another user")
            << "foreign" << false << "Not using the file .*: it belongs to another user";
}

// The user's settings may hold passwords: only the user may read them, and
// nothing planted in their place is read or written through.
void tst_huxSettingsManager::userFileIsTheUsersAlone()
{
    QFETCH(QString, before);
    QFETCH(bool, used);
    QFETCH(QString, refusal);

    const QString folder = m_dir->filePath(QStringLiteral("config/Velquist"));
    const QString file = folder + QStringLiteral("/settings.ini");
    const QString target = m_dir->filePath(QStringLiteral("elsewhere.ini"));
    const QByteArray planted("[telvora]\nbrokerHost=planted.example\n");
    {
        QFile elsewhere(target);
        QVERIFY(elsewhere.open(QIODevice::WriteOnly) && elsewhere.write(planted) > 0);
    }
    if (before != QLatin1String("none")) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(),
                         before == QLatin1String("shared folder") ? 0777 : 0755),
                 0);
    }
    if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(target, file));
    } else if (before != QLatin1String("none")) {
        QVERIFY(QFile::copy(target, file));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        if (before == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }

    if (!used)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(refusal));
    else if (before == QLatin1String("open"))
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("was open to other users"));
    huxSettingsManager manager(file);
    QCOMPARE(manager.valueAsString(Telvora::brokerHost, true),
             before == QLatin1String("none") || !used ? QStringLiteral("localhost")
                                                      : QStringLiteral("planted.example"));
    if (!used)
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                "Cannot write .telvora/brokerPort. : the settings file .* is not used"));
    QCOMPARE(manager.setValue(Telvora::brokerPort, 4000, true), used);

    // nothing reached through a link or another user's file changed
    QCOMPARE(huxFileSystemHelper::readFile(target), planted);
    if (!used)
        return;
    QCOMPARE(int(modeOf(folder)), 0700);
    QCOMPARE(int(modeOf(file)), 0600);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(Telvora::brokerPort.path()).toInt(), 4000);
    // the file is replaced at every write: it keeps its mode
    QVERIFY(manager.setValue(Telvora::brokerPort, 4001, true));
    QCOMPARE(int(modeOf(file)), 0600);
}

void tst_huxSettingsManager::processWideInstanceUsesSettingsDirectory()
{
    huxSettingsManager *manager = huxSettingsManager::instance();
    QVERIFY(manager);
    QCOMPARE(manager, huxSettingsManager::instance());
    // the test runner points HUX_SETTINGS_DIR at a private folder
    QVERIFY(!qEnvironmentVariableIsEmpty("HUX_SETTINGS_DIR"));
    QCOMPARE(manager->fileName(Setting::UserLevel),
             QDir::cleanPath(qEnvironmentVariable("HUX_SETTINGS_DIR"))
                 + QStringLiteral("/settings.ini"));
}

QTEST_GUILESS_MAIN(tst_huxSettingsManager)
#include "tst_huxSettingsManager.moc"
