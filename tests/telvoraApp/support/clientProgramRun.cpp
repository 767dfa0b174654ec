#include "clientProgramRun.h"

#include <QDir>
#include <QFile>

clientProgramHome::clientProgramHome()
{
    for (const char *folder : { "settings", "data", "log", "run", "xdg" })
        QDir(m_home.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(path(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool clientProgramHome::setSystemBrokerHost(const QString &host)
{
    QDir(path(QStringLiteral("xdg"))).mkpath(QStringLiteral("Velquist"));
    QFile file(path(QStringLiteral("xdg/Velquist/Telvora-Streaming.conf")));
    return file.open(QIODevice::WriteOnly | QIODevice::Text)
        && file.write(QStringLiteral("[General]\nbrokerHost=%1\n").arg(host).toUtf8()) > 0;
}

QProcessEnvironment clientProgramHome::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUX_SETTINGS_DIR"), path(QStringLiteral("settings")));
    environment.insert(QStringLiteral("HUX_DATA_DIR"), path(QStringLiteral("data")));
    environment.insert(QStringLiteral("HUX_LOG_DIR"), logFolder());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("xdg")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

clientProgramRun::clientProgramRun(const clientProgramHome &home)
{
    huxTestProgram::setEnvironment(home.environment());
}

void clientProgramRun::setEnvironmentVariable(const QString &name, const QString &value)
{
    QProcessEnvironment variables = environment();
    variables.insert(name, value);
    huxTestProgram::setEnvironment(variables);
}

void clientProgramRun::removeEnvironmentVariable(const QString &name)
{
    QProcessEnvironment variables = environment();
    variables.remove(name);
    huxTestProgram::setEnvironment(variables);
}

bool clientProgramRun::start(const QStringList &arguments)
{
    return huxTestProgram::start(m_programPath.isEmpty() ? QStringLiteral(TELVORA_CLIENT_PROGRAM)
                                                         : m_programPath,
                                 arguments);
}
