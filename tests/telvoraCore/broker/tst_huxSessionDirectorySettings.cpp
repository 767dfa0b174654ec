// Where the broker keeps its sessions, as its settings say, and which
// settings it refuses to start with.

#include "huxSessionDirectorySettingKeys.h"
#include "huxSessionDirectorySettings.h"
#include "huxSettingsManager.h"

#include <QHostInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

namespace Telvora = huxSettings::Telvora;

const QList<const huxSettings::Setting *> DirectorySettings {
    &Telvora::sessionDirectoryEngine,
    &Telvora::sessionDirectoryHosts,
    &Telvora::sessionDirectoryPort,
    &Telvora::sessionDirectoryDatabase,
    &Telvora::sessionDirectoryUser,
    &Telvora::sessionDirectoryPasswordFile,
    &Telvora::sessionDirectorySslMode,
    &Telvora::sessionDirectorySslRootCertificate,
    &Telvora::brokerName,
    &Telvora::sessionServerAddress,
    &Telvora::sessionServerAddressMayBeLoopback,
};

const QByteArray Password = "pw-Kx7'; --";

// A shared directory's settings that work: a password file readable by its
// owner only and an address other hosts can reach.
QVariantMap workingSharedSettings()
{
    return {
        { Telvora::sessionDirectoryEngine.path(), "postgresql" },
        { Telvora::sessionDirectoryHosts.path(), "db1.site,db2.site" },
        { Telvora::sessionServerAddress.path(), "10.20.30.40" },
    };
}

} // namespace

class tst_huxSessionDirectorySettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void acceptsWhatCanWork_data();
    void acceptsWhatCanWork();
    void refusesWhatCannotWork_data();
    void refusesWhatCannotWork();

private:
    // Writes settings, a password file of mode passwordFileMode (-1: none;
    // "<password file>" in a value names it), and reads them back.
    bool read(const QVariantMap &settings, int passwordFileMode, huxSessionDirectorySettings *read,
              QString *error);

    QTemporaryDir m_folder;
};

void tst_huxSessionDirectorySettings::init()
{
    QVERIFY(m_folder.isValid());
    huxSettingsManager *store = huxSettingsManager::instance();
    for (const huxSettings::Setting *setting : DirectorySettings)
        store->setValue(*setting, setting->defaultValue(), true);
}

bool tst_huxSessionDirectorySettings::read(const QVariantMap &settings, int passwordFileMode,
                                           huxSessionDirectorySettings *result, QString *error)
{
    const QString passwordFile = m_folder.filePath(QStringLiteral("password"));
    QFile::remove(passwordFile);
    if (passwordFileMode >= 0) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(Password + "\r\nsecond line\n") < 0
            || !file.flush())
            return false;
        file.close();
        // as chmod would set them
        QFile::Permissions permissions;
        const QList<QPair<int, QFile::Permission>> bits {
            { 0400, QFile::ReadOwner },  { 0200, QFile::WriteOwner }, { 0040, QFile::ReadGroup },
            { 0020, QFile::WriteGroup }, { 0004, QFile::ReadOther },  { 0002, QFile::WriteOther },
        };
        for (const auto &bit : bits) {
            if (passwordFileMode & bit.first)
                permissions |= bit.second;
        }
        if (!file.setPermissions(permissions))
            return false;
    }

    huxSettingsManager *store = huxSettingsManager::instance();
    for (const huxSettings::Setting *setting : DirectorySettings) {
        QVariant value = settings.value(setting->path(), setting->defaultValue());
        if (value == QLatin1String("<password file>"))
            value = passwordFile;
        store->setValue(*setting, value, true);
    }
    if (passwordFileMode >= 0 && !settings.contains(Telvora::sessionDirectoryPasswordFile.path()))
        store->setValue(Telvora::sessionDirectoryPasswordFile, passwordFile, true);
    return huxSessionDirectorySettings::read(result, error);
}

void tst_huxSessionDirectorySettings::acceptsWhatCanWork_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("passwordFileMode");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("serverAddress");

    QTest::newRow("nothing set: this host's file") << QVariantMap() << -1 << false << QString();
    QTest::newRow("sqlite, any case")
        << QVariantMap { { Telvora::sessionDirectoryEngine.path(), " SQLite " } } << -1 << false
        << QString();
    // a shared directory whose settings were left over is not read at all
    QTest::newRow("sqlite beside a loopback address")
        << QVariantMap { { Telvora::sessionDirectoryEngine.path(), "sqlite" },
                         { Telvora::sessionServerAddress.path(), "127.0.0.1" } }
        << 0644 << false << QString();

    QTest::newRow("postgresql, password file of its owner")
        << workingSharedSettings() << 0600 << true << "10.20.30.40";
    QTest::newRow("postgresql, password file read-only")
        << workingSharedSettings() << 0400 << true << "10.20.30.40";
    QVariantMap withoutPassword = workingSharedSettings();
    QTest::newRow("postgresql without a password file (the server trusts the host)")
        << withoutPassword << -1 << true << "10.20.30.40";
    QVariantMap named = workingSharedSettings();
    named.insert(Telvora::sessionServerAddress.path(), "render-3.site");
    QTest::newRow("a host name, not looked up") << named << 0600 << true << "render-3.site";
    QVariantMap loopback = workingSharedSettings();
    loopback.insert(Telvora::sessionServerAddress.path(), "127.0.0.2");
    loopback.insert(Telvora::sessionServerAddressMayBeLoopback.path(), true);
    QTest::newRow("loopback where every broker runs on this machine")
        << loopback << 0600 << true << "127.0.0.2";
}

void tst_huxSessionDirectorySettings::acceptsWhatCanWork()
{
    QFETCH(QVariantMap, settings);
    QFETCH(int, passwordFileMode);
    QFETCH(bool, shared);
    QFETCH(QString, serverAddress);

    huxSessionDirectorySettings result;
    QString error;
    QVERIFY2(read(settings, passwordFileMode, &result, &error), qPrintable(error));
    QCOMPARE(result.shared, shared);
    if (!shared)
        return;
    QCOMPARE(result.serverAddress, serverAddress);
    QCOMPARE(result.connection.hosts, settings.value(Telvora::sessionDirectoryHosts.path()));
    // the defaults a site need not write
    QCOMPARE(result.connection.port, 5432);
    QCOMPARE(result.connection.databaseName, QStringLiteral("telvora"));
    QCOMPARE(result.connection.userName, QStringLiteral("telvora"));
    QCOMPARE(result.connection.sslMode, QStringLiteral("prefer"));
    QCOMPARE(result.brokerName, QHostInfo::localHostName());
    // the first line of the file, without its end
    QCOMPARE(result.connection.password,
             passwordFileMode < 0 ? QString() : QString::fromUtf8(Password));
}

void tst_huxSessionDirectorySettings::refusesWhatCannotWork_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("passwordFileMode");
    QTest::addColumn<QString>("namedSetting");
    QTest::addColumn<QString>("why");

    const auto changed = [](const huxSettings::Setting &setting, const QVariant &value) {
        QVariantMap settings = workingSharedSettings();
        settings.insert(setting.path(), value);
        return settings;
    };
    QTest::newRow("unknown engine") << changed(Telvora::sessionDirectoryEngine, "mysql") << 0600
                                    << Telvora::sessionDirectoryEngine.path() << "\"mysql\"";
    QTest::newRow("no database hosts") << changed(Telvora::sessionDirectoryHosts, " ") << 0600
                                       << Telvora::sessionDirectoryHosts.path() << "is empty";
    // (a port that is no number is the settings store's to refuse: it warns
    // and keeps the default)
    QTest::newRow("port out of range") << changed(Telvora::sessionDirectoryPort, 65536) << 0600
                                       << Telvora::sessionDirectoryPort.path() << "no port";
    QTest::newRow("port 0") << changed(Telvora::sessionDirectoryPort, 0) << 0600
                            << Telvora::sessionDirectoryPort.path() << "no port";
    QTest::newRow("no database") << changed(Telvora::sessionDirectoryDatabase, "") << 0600
                                 << Telvora::sessionDirectoryDatabase.path() << "is empty";
    QTest::newRow("no user") << changed(Telvora::sessionDirectoryUser, "") << 0600
                             << Telvora::sessionDirectoryUser.path() << "is empty";

    for (int mode : { 0640, 0604, 0660, 0602 })
        QTest::addRow("password file of mode %o", mode)
            << workingSharedSettings() << mode << Telvora::sessionDirectoryPasswordFile.path()
            << "names a file the broker does not use";
    QTest::newRow("password file missing")
        << changed(Telvora::sessionDirectoryPasswordFile, "<password file>") << -1
        << Telvora::sessionDirectoryPasswordFile.path() << "names a file the broker does not use";
    QTest::newRow("password file a folder")
        << changed(Telvora::sessionDirectoryPasswordFile, "/tmp") << -1
        << Telvora::sessionDirectoryPasswordFile.path() << "names a file the broker does not use";

    QTest::newRow("no server address")
        << changed(Telvora::sessionServerAddress, "") << 0600
        << Telvora::sessionServerAddress.path() << "is empty: other hosts must be told";
    for (const char *address : { "127.0.0.1", "127.9.9.9", "::1", "localhost", "LocalHost",
                                 "render.localhost", "localhost.localdomain" })
        QTest::addRow("loopback server address %s", address)
            << changed(Telvora::sessionServerAddress, address) << 0600
            << Telvora::sessionServerAddress.path() << "a loopback address that no other host";
}

void tst_huxSessionDirectorySettings::refusesWhatCannotWork()
{
    QFETCH(QVariantMap, settings);
    QFETCH(int, passwordFileMode);
    QFETCH(QString, namedSetting);
    QFETCH(QString, why);

    huxSessionDirectorySettings result;
    QString error;
    QVERIFY(!read(settings, passwordFileMode, &result, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Setting %1 ").arg(namedSetting)), qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
    QVERIFY2(!error.contains(QString::fromUtf8(Password)), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_huxSessionDirectorySettings)
#include "tst_huxSessionDirectorySettings.moc"
