#include "huxSessionDirectorySettings.h"

#include "huxPrivateFile.h"
#include "huxSessionDirectorySettingKeys.h"
#include "huxSessionDirectoryTls.h"
#include "huxSettingsManager.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>

#include <limits>

namespace {

// the longest a site may let one statement run (ten minutes)
constexpr int maximumStatementTimeoutSeconds = 600;

} // namespace

QString huxSessionDirectorySettings::serverAddressProblem(const QString &address,
                                                          bool loopbackAllowed)
{
    if (address.isEmpty())
        return QStringLiteral("is empty: other hosts must be told where this host's session "
                              "servers listen");
    if (loopbackAllowed)
        return QString();
    const QHostAddress literal(address);
    const QString name = address.toLower();
    const bool loopback = literal.isNull()
        ? name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))
            || name == QLatin1String("localhost.localdomain")
        : literal.isLoopback();
    if (loopback)
        return QStringLiteral("is %1, a loopback address that no other host can reach")
            .arg(address);
    return QString();
}

bool huxSessionDirectorySettings::read(huxSessionDirectorySettings *settings, QString *error,
                                       const huxSettingsManager *store)
{
    namespace Telvora = huxSettings::Telvora;
    if (!store)
        store = huxSettingsManager::instance();
    // as written: a list QSettings split at its commas joined again, a
    // number not yet converted
    const auto text = [store](const huxSettings::Setting &setting) {
        return store->valueAsString(setting, true).trimmed();
    };
    const auto refuse = [error](const huxSettings::Setting &setting, const QString &why) {
        *error = QStringLiteral("Setting %1 %2").arg(setting.path(), why);
        return false;
    };
    // A whole number from lowest to highest; written empty, the default.
    const auto number = [&text](const huxSettings::Setting &setting, int lowest, int highest,
                                int *value) {
        QString written = text(setting);
        if (written.isEmpty())
            written = setting.defaultValue().toString();
        bool isNumber = false;
        *value = written.toInt(&isNumber);
        return isNumber && *value >= lowest && *value <= highest;
    };

    *settings = huxSessionDirectorySettings();
    const QString engine = text(Telvora::sessionDirectoryEngine).toLower();
    if (engine.isEmpty() || engine == QLatin1String("sqlite"))
        return true;
    if (engine != QLatin1String("postgresql"))
        return refuse(
            Telvora::sessionDirectoryEngine,
            QStringLiteral("is \"%1\": it takes \"sqlite\" or \"postgresql\"").arg(engine));
    settings->shared = true;

    huxPostgresConnection &connection = settings->connection;
    // libpq takes the list without spaces; an empty entry is its default
    // socket, as libpq has it
    QStringList hosts = text(Telvora::sessionDirectoryHosts).split(QLatin1Char(','));
    for (QString &host : hosts)
        host = host.trimmed();
    connection.hosts = hosts.join(QLatin1Char(','));
    if (connection.hosts.isEmpty())
        return refuse(Telvora::sessionDirectoryHosts,
                      QStringLiteral("is empty: the session directory's database hosts"));
    if (!number(Telvora::sessionDirectoryPort, 1, 65535, &connection.port))
        return refuse(Telvora::sessionDirectoryPort,
                      QStringLiteral("is \"%1\", no port from 1 to 65535")
                          .arg(text(Telvora::sessionDirectoryPort)));
    if (!number(Telvora::sessionDirectoryConnectTimeout,
                huxPostgresConnection::minimumConnectTimeoutSeconds,
                std::numeric_limits<int>::max(), &connection.connectTimeoutSeconds))
        return refuse(Telvora::sessionDirectoryConnectTimeout,
                      QStringLiteral("is \"%1\", no whole number of seconds from %2 on (libpq "
                                     "waits %2 s for a host at the least)")
                          .arg(text(Telvora::sessionDirectoryConnectTimeout))
                          .arg(huxPostgresConnection::minimumConnectTimeoutSeconds));
    int statementTimeoutSeconds = 0;
    if (!number(Telvora::sessionDirectoryStatementTimeout, 1, maximumStatementTimeoutSeconds,
                &statementTimeoutSeconds))
        return refuse(Telvora::sessionDirectoryStatementTimeout,
                      QStringLiteral("is \"%1\", no whole number of seconds from 1 to %2")
                          .arg(text(Telvora::sessionDirectoryStatementTimeout))
                          .arg(maximumStatementTimeoutSeconds));
    connection.statementTimeoutMs = statementTimeoutSeconds * 1000;
    connection.databaseName = text(Telvora::sessionDirectoryDatabase);
    connection.userName = text(Telvora::sessionDirectoryUser);
    if (connection.databaseName.isEmpty() || connection.userName.isEmpty())
        return refuse(connection.databaseName.isEmpty() ? Telvora::sessionDirectoryDatabase
                                                        : Telvora::sessionDirectoryUser,
                      QStringLiteral("is empty"));
    connection.sslRootCertificate = text(Telvora::sessionDirectorySslRootCertificate);
    const huxSessionDirectoryTls tls = huxSessionDirectoryTls::choose(
        connection.hosts, text(Telvora::sessionDirectorySslMode), connection.sslRootCertificate);
    if (!tls.refusal.isEmpty()) {
        *error = tls.refusal;
        return false;
    }
    connection.sslMode = tls.sslMode;
    settings->tlsWarning = tls.warning;

    const QString passwordFile = text(Telvora::sessionDirectoryPasswordFile);
    if (!passwordFile.isEmpty()) {
        QString why;
        connection.password = huxPrivateFile::readPassword(passwordFile, &why);
        if (connection.password.isNull())
            return refuse(Telvora::sessionDirectoryPasswordFile,
                          QStringLiteral("names a file the broker does not use: %1").arg(why));
    }

    settings->brokerName = text(Telvora::brokerName);
    if (settings->brokerName.isEmpty())
        settings->brokerName = QHostInfo::localHostName();
    settings->serverAddress = text(Telvora::sessionServerAddress);
    const QString problem =
        serverAddressProblem(settings->serverAddress,
                             store->valueAsBool(Telvora::sessionServerAddressMayBeLoopback, true));
    if (!problem.isEmpty())
        return refuse(Telvora::sessionServerAddress, problem);
    return true;
}
