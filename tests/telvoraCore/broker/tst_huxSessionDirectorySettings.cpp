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

// In a value: the test's password file, and the test's CA file.
const QString PasswordFileValue = QStringLiteral("<password file>");
const QString CaFileValue = QStringLiteral("<ca file>");

// A shared directory's settings that work: a password file readable by its
// owner only, the site's CA and an address other hosts can reach.
QVariantMap workingSharedSettings()
{
    return {
        { Telvora::sessionDirectoryEngine.path(), "postgresql" },
        { Telvora::sessionDirectoryHosts.path(), "db1.site,db2.site" },
        { Telvora::sessionDirectorySslRootCertificate.path(), CaFileValue },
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
    void transportSecurity_data();
    void transportSecurity();

private:
    // Writes settings, a password file of mode passwordFileMode (-1: none;
    // "<password file>" in a value names it) and a CA file ("<ca file>"),
    // and reads them back.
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

    // what the broker reads of it is the test of others
    const QString caFile = m_folder.filePath(QStringLiteral("ca.crt"));
    QFile ca(caFile);
    if (!ca.open(QIODevice::WriteOnly) || ca.write("-----BEGIN CERTIFICATE-----\n") < 0)
        return false;
    ca.close();

    huxSettingsManager *store = huxSettingsManager::instance();
    for (const huxSettings::Setting *setting : DirectorySettings) {
        QVariant value = settings.value(setting->path(), setting->defaultValue());
        if (value == PasswordFileValue)
            value = passwordFile;
        else if (value == CaFileValue)
            value = caFile;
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
    QCOMPARE(result.connection.sslMode, QStringLiteral("verify-full"));
    QCOMPARE(result.tlsWarning, QString());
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
        << changed(Telvora::sessionDirectoryPasswordFile, PasswordFileValue) << -1
        << Telvora::sessionDirectoryPasswordFile.path() << "names a file the broker does not use";
    QTest::newRow("password file a folder")
        << changed(Telvora::sessionDirectoryPasswordFile, "/tmp") << -1
        << Telvora::sessionDirectoryPasswordFile.path() << "names a file the broker does not use";

    // libpq would look for a CA in the broker user's ~/.postgresql
    QTest::newRow("a host on the network, no CA")
        << changed(Telvora::sessionDirectorySslRootCertificate, "") << 0600
        << Telvora::sessionDirectorySslRootCertificate.path()
        << "is empty: the session directory on db1.site,db2.site is reached with sslmode "
           "verify-full (the default for a directory on another host)";
    QVariantMap verifiedOnThisMachine = changed(Telvora::sessionDirectorySslRootCertificate, "");
    verifiedOnThisMachine.insert(Telvora::sessionDirectoryHosts.path(), "localhost");
    verifiedOnThisMachine.insert(Telvora::sessionDirectorySslMode.path(), "verify-full");
    QTest::newRow("verify-full on this machine, no CA")
        << verifiedOnThisMachine << 0600 << Telvora::sessionDirectorySslRootCertificate.path()
        << "is empty: the session directory on localhost is reached with sslmode verify-full,";
    QVariantMap caWithoutName = changed(Telvora::sessionDirectorySslRootCertificate, "");
    caWithoutName.insert(Telvora::sessionDirectorySslMode.path(), "verify-ca");
    QTest::newRow("verify-ca, no CA")
        << caWithoutName << 0600 << Telvora::sessionDirectorySslRootCertificate.path()
        << "is empty";
    QTest::newRow("CA file missing")
        << changed(Telvora::sessionDirectorySslRootCertificate, "/nonexistent/ca.crt") << 0600
        << Telvora::sessionDirectorySslRootCertificate.path()
        << "names /nonexistent/ca.crt, which is no file the broker can read";
    QTest::newRow("CA file a folder")
        << changed(Telvora::sessionDirectorySslRootCertificate, "/tmp") << 0600
        << Telvora::sessionDirectorySslRootCertificate.path() << "which is no file";
    QTest::newRow("sslmode unknown to libpq")
        << changed(Telvora::sessionDirectorySslMode, "verify_full") << 0600
        << Telvora::sessionDirectorySslMode.path()
        << "is \"verify_full\": it takes disable, allow, prefer, require, verify-ca, verify-full";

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

void tst_huxSessionDirectorySettings::transportSecurity_data()
{
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<bool>("withCa");
    QTest::addColumn<QString>("chosenMode");
    QTest::addColumn<QString>("warning"); // a part of it; empty: none

    // nothing set: verified TLS as soon as one host is on the network
    for (const char *hosts : { "db1.site", "10.0.0.5", "2001:db8::5", "127.0.0.1,db1.site",
                               "/var/run/postgresql,db1.site", "localhost.site",
                               "127.0.0.1.example", "localhost,10.0.0.5" })
        QTest::addRow("default, %s", hosts) << hosts << "" << true << "verify-full"
                                            << "";
    // this machine only: libpq's own default
    for (const char *hosts : { "127.0.0.1", "127.9.9.9,::1,LocalHost", "::ffff:127.0.0.1",
                               "/var/run/postgresql", ",127.0.0.1" })
        QTest::addRow("default, %s", hosts) << hosts << "" << false << "prefer"
                                            << "";
    QTest::newRow("default on this machine, a CA given") << "localhost"
                                                         << "" << true << "prefer"
                                                         << "";

    // what the site sets is used; on the network with a word of what it leaves open
    const QString network = QStringLiteral("Setting %1 is \"%2\" for the session directory on "
                                           "db1.site, which is not on this machine: %3");
    const auto warning = [&network](const char *mode, const char *unchecked) {
        return network.arg(Telvora::sessionDirectorySslMode.path(), QLatin1String(mode),
                           QLatin1String(unchecked));
    };
    QTest::newRow("disable on the network")
        << "db1.site"
        << "disable" << false << "disable"
        << warning("disable", "nothing is encrypted and the server is not checked");
    for (const char *mode : { "allow", "prefer" })
        QTest::addRow("%s on the network", mode)
            << "db1.site" << mode << false << mode
            << warning(mode,
                       "TLS is used only when the server offers it: a server or an "
                       "impostor without TLS gets the session rows unencrypted");
    QTest::newRow("prefer on the network, a CA given")
        << "db1.site"
        << "prefer" << true << "prefer"
        << warning("prefer", "TLS is used only when the server offers it");
    QTest::newRow("require on the network")
        << "db1.site"
        << "require" << false << "require"
        << warning("require", "the server's certificate is not checked");
    // libpq checks the chain of a CA it is given, in require too
    QTest::newRow("require on the network, a CA given")
        << "db1.site"
        << "require" << true << "require"
        << warning("require",
                   "the server's name is not checked: any server with a "
                   "certificate from the CA in ");
    QTest::newRow("verify-ca on the network")
        << "db1.site"
        << "verify-ca" << true << "verify-ca"
        << warning("verify-ca", "the server's name is not checked");
    QTest::newRow("verify-full, any case") << "db1.site"
                                           << " Verify-Full " << true << "verify-full"
                                           << "";
    for (const char *mode : { "disable", "require" })
        QTest::addRow("%s on this machine", mode)
            << "127.0.0.1,/tmp" << mode << false << mode << "";
}

void tst_huxSessionDirectorySettings::transportSecurity()
{
    QFETCH(QString, hosts);
    QFETCH(QString, sslMode);
    QFETCH(bool, withCa);
    QFETCH(QString, chosenMode);
    QFETCH(QString, warning);

    QVariantMap settings = workingSharedSettings();
    settings.insert(Telvora::sessionDirectoryHosts.path(), hosts);
    settings.insert(Telvora::sessionDirectorySslMode.path(), sslMode);
    if (!withCa)
        settings.remove(Telvora::sessionDirectorySslRootCertificate.path());
    huxSessionDirectorySettings result;
    QString error;
    QVERIFY2(read(settings, 0600, &result, &error), qPrintable(error));
    QCOMPARE(result.connection.sslMode, chosenMode);
    QCOMPARE(result.connection.sslRootCertificate,
             withCa ? m_folder.filePath(QStringLiteral("ca.crt")) : QString());
    if (warning.isEmpty())
        QCOMPARE(result.tlsWarning, QString());
    else
        QVERIFY2(result.tlsWarning.startsWith(warning), qPrintable(result.tlsWarning));
    // over TLS, what a CA file checks and what it does not
    if (!warning.isEmpty()
        && (sslMode == QLatin1String("prefer") || sslMode == QLatin1String("require")))
        QVERIFY2(result.tlsWarning.contains(withCa ? "the server's name is not checked"
                                                   : "the server's certificate is not checked"),
                 qPrintable(result.tlsWarning));
    // one line in the log
    QVERIFY(!result.tlsWarning.contains(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(tst_huxSessionDirectorySettings)
#include "tst_huxSessionDirectorySettings.moc"
