#include "huxSessionDirectorySettings.h"

#include "huxPrivateFile.h"
#include "huxSessionDirectorySettingKeys.h"
#include "huxSessionDirectoryTls.h"
#include "huxSettingsManager.h"

#include <QHostAddress>
#include <QHostInfo>

namespace {

// a password, with room to spare
constexpr int maxPasswordFileBytes = 4096;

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

bool huxSessionDirectorySettings::read(huxSessionDirectorySettings *settings, QString *error)
{
    namespace Telvora = huxSettings::Telvora;
    const huxSettingsManager *store = huxSettingsManager::instance();
    const auto text = [store](const huxSettings::Setting &setting) {
        return store->valueAsString(setting, true).trimmed();
    };
    const auto refuse = [error](const huxSettings::Setting &setting, const QString &why) {
        *error = QStringLiteral("Setting %1 %2").arg(setting.path(), why);
        return false;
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
    connection.hosts = text(Telvora::sessionDirectoryHosts);
    if (connection.hosts.isEmpty())
        return refuse(Telvora::sessionDirectoryHosts,
                      QStringLiteral("is empty: the session directory's database hosts"));
    bool portIsNumber = false;
    connection.port = text(Telvora::sessionDirectoryPort).toInt(&portIsNumber);
    if (!portIsNumber || connection.port < 1 || connection.port > 65535)
        return refuse(
            Telvora::sessionDirectoryPort,
            QStringLiteral("is \"%1\", no port").arg(text(Telvora::sessionDirectoryPort)));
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
        const QByteArray contents = huxPrivateFile::read(passwordFile, maxPasswordFileBytes, &why);
        if (contents.isNull())
            return refuse(Telvora::sessionDirectoryPasswordFile,
                          QStringLiteral("names a file the broker does not use: %1").arg(why));
        // the first line, without its end
        connection.password = QString::fromUtf8(contents.split('\n').value(0));
        if (connection.password.endsWith(QLatin1Char('\r')))
            connection.password.chop(1);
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
