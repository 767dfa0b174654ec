// Where the broker keeps its sessions, as its settings say (written through
// the settings store, and by hand into the file as a site writes them), and
// which settings it refuses to start with.

#include "huxSessionDirectorySettingKeys.h"
#include "huxSessionDirectorySettings.h"
#include "huxSettingsManager.h"

#include <QDir>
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
    &Telvora::sessionDirectoryConnectTimeout,
    &Telvora::sessionDirectoryStatementTimeout,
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

// What read() made of the settings, by name.
QVariantMap fieldsOf(const huxSessionDirectorySettings &read)
{
    const huxPostgresConnection &connection = read.connection;
    return {
        { "shared", read.shared },
        { "hosts", connection.hosts },
        { "port", connection.port },
        { "database", connection.databaseName },
        { "user", connection.userName },
        { "password", connection.password },
        { "sslMode", connection.sslMode },
        { "caFile", connection.sslRootCertificate },
        { "brokerName", read.brokerName },
        { "serverAddress", read.serverAddress },
        { "connectTimeoutSeconds", connection.connectTimeoutSeconds },
        { "statementTimeoutMs", connection.statementTimeoutMs },
    };
}

// A settings file as a site writes it: "key=text" lines of the section
// telvora, keyed by key.
using HandWrittenLines = QMap<QByteArray, QByteArray>;

// A shared directory that works, written by hand: the site's CA, an address
// other hosts reach.
HandWrittenLines workingHandWrittenLines()
{
    return {
        { "sessionDirectoryEngine", "postgresql" },
        { "sessionDirectoryHosts", "db1.site" },
        { "sessionDirectorySslRootCertificate", "<ca file>" },
        { "sessionServerAddress", "10.20.30.40" },
    };
}

HandWrittenLines withLine(const QByteArray &key, const QByteArray &text)
{
    HandWrittenLines lines = workingHandWrittenLines();
    lines.insert(key, text);
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(HandWrittenLines)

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
    void handWrittenFile_data();
    void handWrittenFile();
    void handWrittenFileRefused_data();
    void handWrittenFileRefused();

private:
    // Writes the lines into a settings file of their own and reads it. In a
    // line, "<ca file>" names a CA file; "<password file>" and "<ca file in
    // site,files>" name files in a folder whose name holds a comma.
    bool readHandWritten(const HandWrittenLines &lines, huxSessionDirectorySettings *read,
                         QString *error);
    QString handWrittenFolder() const { return m_folder.filePath(QStringLiteral("site,files")); }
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
    QTest::newRow("port no number") << changed(Telvora::sessionDirectoryPort, "abc") << 0600
                                    << Telvora::sessionDirectoryPort.path() << "\"abc\", no port";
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

bool tst_huxSessionDirectorySettings::readHandWritten(const HandWrittenLines &lines,
                                                      huxSessionDirectorySettings *result,
                                                      QString *error)
{
    const QString folder = handWrittenFolder();
    const QString passwordFile = folder + QStringLiteral("/pass,word");
    const QString caFile = m_folder.filePath(QStringLiteral("site-ca.crt"));
    const QString caFileWithComma = folder + QStringLiteral("/ca,site.crt");
    const auto written = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    if (!QDir().mkpath(folder) || !written(passwordFile, "site-password\n")
        || !written(caFile, "-----BEGIN CERTIFICATE-----\n")
        || !written(caFileWithComma, "-----BEGIN CERTIFICATE-----\n"))
        return false;

    QByteArray text = "[telvora]\n";
    for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
        QByteArray value = line.value();
        value.replace("<password file>", passwordFile.toUtf8());
        value.replace("<ca file in site,files>", caFileWithComma.toUtf8());
        value.replace("<ca file>", caFile.toUtf8());
        text += line.key() + '=' + value + '\n';
    }
    const QString settingsFile = m_folder.filePath(QStringLiteral("hand-written.ini"));
    if (!written(settingsFile, text))
        return false;
    const huxSettingsManager store(settingsFile);
    return huxSessionDirectorySettings::read(result, error, &store);
}

void tst_huxSessionDirectorySettings::handWrittenFile_data()
{
    QTest::addColumn<HandWrittenLines>("lines");
    QTest::addColumn<QVariantMap>("expected"); // fields of fieldsOf(); the others are not looked at

    QTest::newRow("defaults") << workingHandWrittenLines()
                              << QVariantMap { { "shared", true },
                                               { "hosts", "db1.site" },
                                               { "port", 5432 },
                                               { "database", "telvora" },
                                               { "user", "telvora" },
                                               { "password", QString() },
                                               { "sslMode", "verify-full" },
                                               { "brokerName", QHostInfo::localHostName() },
                                               { "serverAddress", "10.20.30.40" },
                                               { "connectTimeoutSeconds", 2 },
                                               { "statementTimeoutMs", 2000 } };
    QTest::newRow("engine sqlite")
        << withLine("sessionDirectoryEngine", "sqlite") << QVariantMap { { "shared", false } };
    QTest::newRow("engine, any case")
        << withLine("sessionDirectoryEngine", "PostgreSQL") << QVariantMap { { "shared", true } };

    // QSettings reads a list of hosts without quotes as a list of texts
    const QVariantMap twoHosts { { "hosts", "db1.site,db2.site" } };
    QTest::newRow("hosts") << withLine("sessionDirectoryHosts", "db1.site,db2.site") << twoHosts;
    QTest::newRow("hosts in quotes")
        << withLine("sessionDirectoryHosts", "\"db1.site,db2.site\"") << twoHosts;
    QTest::newRow("hosts with spaces")
        << withLine("sessionDirectoryHosts", "db1.site, db2.site") << twoHosts;
    QTest::newRow("hosts with spaces, in quotes")
        << withLine("sessionDirectoryHosts", "\" db1.site ,  db2.site \"") << twoHosts;
    QTest::newRow("three hosts with spaces")
        << withLine("sessionDirectoryHosts", "db1.site , 10.0.0.5,/var/run/postgresql")
        << QVariantMap { { "hosts", "db1.site,10.0.0.5,/var/run/postgresql" } };

    QTest::newRow("port") << withLine("sessionDirectoryPort", "6432")
                          << QVariantMap { { "port", 6432 } };
    QTest::newRow("port written empty")
        << withLine("sessionDirectoryPort", "") << QVariantMap { { "port", 5432 } };
    QTest::newRow("database") << withLine("sessionDirectoryDatabase", "sessions")
                              << QVariantMap { { "database", "sessions" } };
    QTest::newRow("user") << withLine("sessionDirectoryUser", "broker")
                          << QVariantMap { { "user", "broker" } };
    // its folder's name holds a comma
    QTest::newRow("password file") << withLine("sessionDirectoryPasswordFile", "<password file>")
                                   << QVariantMap { { "password", "site-password" } };
    QTest::newRow("password file in quotes")
        << withLine("sessionDirectoryPasswordFile", "\"<password file>\"")
        << QVariantMap { { "password", "site-password" } };
    QTest::newRow("sslmode") << withLine("sessionDirectorySslMode", "Verify-CA")
                             << QVariantMap { { "sslMode", "verify-ca" } };
    QTest::newRow("CA file") << workingHandWrittenLines()
                             << QVariantMap { { "caFile", m_folder.filePath("site-ca.crt") } };
    QTest::newRow("CA file, a comma in its path")
        << withLine("sessionDirectorySslRootCertificate", "<ca file in site,files>")
        << QVariantMap { { "caFile", handWrittenFolder() + "/ca,site.crt" } };
    QTest::newRow("CA file, a comma in its path, in quotes")
        << withLine("sessionDirectorySslRootCertificate", "\"<ca file in site,files>\"")
        << QVariantMap { { "caFile", handWrittenFolder() + "/ca,site.crt" } };
    QTest::newRow("broker name") << withLine("brokerName", "render-3")
                                 << QVariantMap { { "brokerName", "render-3" } };
    QTest::newRow("server address") << withLine("sessionServerAddress", "render-3.site")
                                    << QVariantMap { { "serverAddress", "render-3.site" } };
    HandWrittenLines loopback = withLine("sessionServerAddress", "127.0.0.2");
    loopback.insert("sessionServerAddressMayBeLoopback", "true");
    QTest::newRow("loopback server address allowed")
        << loopback << QVariantMap { { "serverAddress", "127.0.0.2" } };
    QTest::newRow("connect time-out") << withLine("sessionDirectoryConnectTimeout", "10")
                                      << QVariantMap { { "connectTimeoutSeconds", 10 } };
    QTest::newRow("connect time-out, the least") << withLine("sessionDirectoryConnectTimeout", "2")
                                                 << QVariantMap { { "connectTimeoutSeconds", 2 } };
    QTest::newRow("statement time-out") << withLine("sessionDirectoryStatementTimeout", "30")
                                        << QVariantMap { { "statementTimeoutMs", 30000 } };
    QTest::newRow("statement time-out, the least")
        << withLine("sessionDirectoryStatementTimeout", "1")
        << QVariantMap { { "statementTimeoutMs", 1000 } };
    QTest::newRow("statement time-out, the most")
        << withLine("sessionDirectoryStatementTimeout", "600")
        << QVariantMap { { "statementTimeoutMs", 600000 } };
}

void tst_huxSessionDirectorySettings::handWrittenFile()
{
    QFETCH(HandWrittenLines, lines);
    QFETCH(QVariantMap, expected);

    huxSessionDirectorySettings result;
    QString error;
    QVERIFY2(readHandWritten(lines, &result, &error), qPrintable(error));
    const QVariantMap fields = fieldsOf(result);
    for (auto field = expected.cbegin(); field != expected.cend(); ++field) {
        QVERIFY2(fields.contains(field.key()), qPrintable(field.key()));
        QVERIFY2(fields.value(field.key()) == field.value(),
                 qPrintable(QStringLiteral("%1: %2, not %3")
                                .arg(field.key(), fields.value(field.key()).toString(),
                                     field.value().toString())));
    }
}

void tst_huxSessionDirectorySettings::handWrittenFileRefused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("refusal"); // the whole message

    const QString port = QStringLiteral("Setting telvora/sessionDirectoryPort is \"%1\", no port "
                                        "from 1 to 65535");
    for (const char *text : { "abc", "0", "65536", "-1", "5432x", "54 32", "5432,5433" })
        QTest::addRow("port %s", text) << QByteArray("sessionDirectoryPort") << QByteArray(text)
                                       << port.arg(QLatin1String(text));

    const QString connect =
        QStringLiteral("Setting telvora/sessionDirectoryConnectTimeout is \"%1\", no whole "
                       "number of seconds from 2 on (libpq waits 2 s for a host at the least)");
    for (const char *text : { "1", "0", "-3", "abc", "2.5", "10s" })
        QTest::addRow("connect time-out %s", text)
            << QByteArray("sessionDirectoryConnectTimeout") << QByteArray(text)
            << connect.arg(QLatin1String(text));

    const QString statement = QStringLiteral("Setting telvora/sessionDirectoryStatementTimeout is "
                                             "\"%1\", no whole number of seconds from 1 to 600");
    for (const char *text : { "0", "601", "-1", "abc", "0.5", "99999999999" })
        QTest::addRow("statement time-out %s", text)
            << QByteArray("sessionDirectoryStatementTimeout") << QByteArray(text)
            << statement.arg(QLatin1String(text));
}

void tst_huxSessionDirectorySettings::handWrittenFileRefused()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    QFETCH(QString, refusal);

    huxSessionDirectorySettings result;
    QString error;
    QVERIFY(!readHandWritten(withLine(key, text), &result, &error));
    QCOMPARE(error, refusal);
}

QTEST_GUILESS_MAIN(tst_huxSessionDirectorySettings)
#include "tst_huxSessionDirectorySettings.moc"
