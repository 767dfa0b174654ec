// Where the two settings files lie: the user's own, writable one and the
// shared, read-only one, as the environment of a user's session, a test and
// an installed service (HUX_SYSTEM_SETTINGS_DIR=/etc/telvora) name them.

#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using huxSettings::Setting;

namespace {

const char *const variables[] = { "HUX_SETTINGS_DIR", "HUX_SYSTEM_SETTINGS_DIR", "XDG_CONFIG_HOME",
                                  "XDG_CONFIG_DIRS" };

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_huxStorageSettingsDirectories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void folders_data();
    void folders();
    void siteFileIsReadAndNeverWritten();

private:
    QHash<QByteArray, QByteArray> m_saved;
};

void tst_huxStorageSettingsDirectories::initTestCase()
{
    for (const char *name : variables)
        m_saved.insert(name, qgetenv(name));
}

void tst_huxStorageSettingsDirectories::cleanup()
{
    for (const char *name : variables) {
        if (m_saved.value(name).isEmpty())
            qunsetenv(name);
        else
            qputenv(name, m_saved.value(name));
    }
}

void tst_huxStorageSettingsDirectories::folders_data()
{
    QTest::addColumn<QString>("settingsDir");
    QTest::addColumn<QString>("systemSettingsDir");
    QTest::addColumn<QString>("expectedUser");
    QTest::addColumn<QString>("expectedSystem");

    // XDG_CONFIG_HOME=/home/u/.config and XDG_CONFIG_DIRS=/etc/xdg-a:/etc/xdg-b in every row
    QTest::newRow("a user's session") << QString() << QString() << "/home/u/.config/Velquist"
                                      << "/etc/xdg-a/Velquist";
    QTest::newRow("tests: both beside each other") << "/t/settings" << QString() << "/t/settings"
                                                   << "/t/settings/system";
    QTest::newRow("a service: the site's folder apart") << "/var/lib/telvora/settings"
                                                        << "/etc/telvora"
                                                        << "/var/lib/telvora/settings"
                                                        << "/etc/telvora";
    QTest::newRow("the site's folder alone") << QString() << "/etc/telvora/"
                                             << "/home/u/.config/Velquist"
                                             << "/etc/telvora";
    QTest::newRow("paths as written by hand") << "/t//settings/"
                                              << "/etc/./telvora"
                                              << "/t/settings"
                                              << "/etc/telvora";
}

void tst_huxStorageSettingsDirectories::folders()
{
    QFETCH(QString, settingsDir);
    QFETCH(QString, systemSettingsDir);
    QFETCH(QString, expectedUser);
    QFETCH(QString, expectedSystem);
    qputenv("XDG_CONFIG_HOME", "/home/u/.config");
    qputenv("XDG_CONFIG_DIRS", "/etc/xdg-a:/etc/xdg-b");
    // an empty variable counts as unset
    qputenv("HUX_SETTINGS_DIR", QFile::encodeName(settingsDir));
    qputenv("HUX_SYSTEM_SETTINGS_DIR", QFile::encodeName(systemSettingsDir));

    QCOMPARE(huxStorage::settingsDirectory(), expectedUser);
    QCOMPARE(huxStorage::systemSettingsDirectory(), expectedSystem);
}

void tst_huxStorageSettingsDirectories::siteFileIsReadAndNeverWritten()
{
    // The process-wide store, as the broker of an installed service has it:
    // the site's file in a folder of its own, the program's writes in its state.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString site = root.filePath(QStringLiteral("etc/telvora"));
    const QString state = root.filePath(QStringLiteral("var/lib/telvora/settings"));
    QVERIFY(QDir().mkpath(site));
    const QByteArray siteText = "[telvora]\nbrokerPort=4711\nlistenAddress=0.0.0.0\n";
    {
        QFile file(site + QStringLiteral("/settings.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(siteText), qint64(siteText.size()));
        QVERIFY(file.flush());
    }
    QVERIFY(QFile::setPermissions(site, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    qputenv("HUX_SETTINGS_DIR", QFile::encodeName(state));
    qputenv("HUX_SYSTEM_SETTINGS_DIR", QFile::encodeName(site));

    huxSettingsManager *settings = huxSettingsManager::instance();
    QCOMPARE(settings->fileName(Setting::SystemLevel), site + QStringLiteral("/settings.ini"));
    QCOMPARE(settings->fileName(Setting::UserLevel), state + QStringLiteral("/settings.ini"));
    QCOMPARE(settings->valueAsInt(huxSettings::Telvora::brokerPort), 4711);
    QCOMPARE(settings->valueAsString(huxSettings::Telvora::listenAddress),
             QStringLiteral("0.0.0.0"));
    // nothing is made beside the site's file by reading it
    QVERIFY(!QFileInfo::exists(state));

    // what the program stores lands in its own file and comes first
    QVERIFY(settings->setValue(huxSettings::Telvora::brokerPort, 4712));
    QCOMPARE(settings->valueAsInt(huxSettings::Telvora::brokerPort), 4712);
    QVERIFY(QFileInfo(state + QStringLiteral("/settings.ini")).isFile());
    QCOMPARE(readAll(site + QStringLiteral("/settings.ini")), siteText);
    QCOMPARE(QDir(site).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList { QStringLiteral("settings.ini") });
    QVERIFY(QFile::setPermissions(
        site, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QTEST_GUILESS_MAIN(tst_huxStorageSettingsDirectories)
#include "tst_huxStorageSettingsDirectories.moc"
