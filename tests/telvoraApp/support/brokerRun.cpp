#include "brokerRun.h"

#include "huxMonitoringSettingKeys.h"
#include "huxSettingsManager.h"
#include "huxTlsFingerprint.h"
#include "testPorts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace testSupport;

namespace {

// a session server's orderly end, before it is killed
constexpr int ServerEndMs = 10000;

} // namespace

brokerRun::~brokerRun()
{
    m_program.terminate();
    endLeftSessionServers();
}

QList<qint64> brokerRun::sessionServerProcessIds() const
{
    QList<qint64> servers;
    if (!m_home.isValid())
        return servers;
    // The session servers of every run of this broker inherited its data
    // folder, a temporary folder of its own, in their environment.
    const QByteArray mark = "HUX_DATA_DIR=" + QFile::encodeName(dataPath());
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        if (isPid && pid != m_program.processId() && environment.open(QIODevice::ReadOnly)
            && environment.readAll().split('\0').contains(mark))
            servers.append(pid);
    }
    return servers;
}

int brokerRun::signalSessionServers(int signalNumber)
{
    int signalled = 0;
    for (const qint64 server : sessionServerProcessIds()) {
        if (::kill(pid_t(server), signalNumber) == 0)
            ++signalled;
    }
    return signalled;
}

void brokerRun::endLeftSessionServers()
{
    QList<pid_t> servers;
    for (const qint64 server : sessionServerProcessIds())
        servers.append(pid_t(server));
    for (const pid_t server : qAsConst(servers)) {
        ::kill(server, SIGTERM);
        // a server a test stopped takes its end only once it goes on
        ::kill(server, SIGCONT);
    }
    const QDeadlineTimer deadline(ServerEndMs);
    const auto ended = [](pid_t pid) {
        return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
    };
    while (!std::all_of(servers.cbegin(), servers.cend(), ended) && !deadline.hasExpired())
        QTest::qWait(20);
    for (const pid_t server : qAsConst(servers)) {
        if (!ended(server))
            ::kill(server, SIGKILL);
    }
}

bool brokerRun::start(quint16 firstServerPort, int maxSessions, const QStringList &arguments)
{
    return launch(firstServerPort, maxSessions, arguments) && waitUntilServing();
}

bool brokerRun::launch(quint16 firstServerPort, int maxSessions, const QStringList &arguments)
{
    if (!m_home.isValid())
        return false;
    const QString settingsDir = m_home.filePath(QStringLiteral("settings"));
    const QString serverDir = QFileInfo(serverProgramPath()).path();
    if (!QDir().mkpath(settingsDir) || !QDir().mkpath(serverDir))
        return false;

    // the demo server under the name the client asks for, its errors kept in a
    // file; an installed broker starts the server installed beside it
    const bool installed = !m_binDirectory.isEmpty();
    if (!installed) {
        QFile script(serverProgramPath());
        if (!script.open(QIODevice::WriteOnly))
            return false;
        const QByteArray text = QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" 2>>'%2'\n")
                                    .arg(QStringLiteral(TELVORA_SERVER_PROGRAM), serverLogPath())
                                    .toLocal8Bit();
        if (script.write(text) != text.size() || !script.flush())
            return false;
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QString settingsFile = settingsDir + QStringLiteral("/settings.ini");
    {
        huxSettingsManager settings(settingsFile);
        namespace Telvora = huxSettings::Telvora;
        if (!installed)
            settings.setValue(Telvora::sessionServerDirectory, serverDir, false);
        settings.setValue(Telvora::firstTelvoraServerPort, firstServerPort, false);
        settings.setValue(Telvora::maxSessions, maxSessions, false);
        // the tests' clients all come from 127.0.0.1, as a site's from behind
        // one address would; a test may set the limits per address again
        settings.setValue(Telvora::maxSessionsPerAddress, 1000, false);
        settings.setValue(Telvora::maxConnectionsPerAddress, 1000, false);
        // no monitoring endpoint on its fixed default port, which brokers run
        // side by side would share; a test asks for one with setSetting()
        settings.setValue(Telvora::monitoringPort, QStringLiteral("off"), false);
        for (const auto &setting : qAsConst(m_settings)) {
            const QString path = setting.first;
            const int slash = path.indexOf(QLatin1Char('/'));
            settings.setValue(huxSettings::Setting(path.left(slash), path.mid(slash + 1)),
                              setting.second, false);
        }
    }
    // a section written again adds to it, and a key written again wins
    if (!m_settingTexts.isEmpty()) {
        QFile file(settingsFile);
        if (!file.open(QIODevice::Append))
            return false;
        for (const auto &setting : qAsConst(m_settingTexts)) {
            const QString path = setting.first;
            const int slash = path.indexOf(QLatin1Char('/'));
            const QByteArray lines = '\n' + QByteArray("[") + path.left(slash).toUtf8() + "]\n"
                + path.mid(slash + 1).toUtf8() + '=' + setting.second + '\n';
            if (file.write(lines) != lines.size())
                return false;
        }
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : qAsConst(m_removedVariables))
        environment.remove(name);
    for (const auto &variable : qAsConst(m_addedVariables))
        environment.insert(variable.first, variable.second);
    environment.insert(QStringLiteral("HUX_SETTINGS_DIR"), settingsDir);
    environment.insert(QStringLiteral("HUX_DATA_DIR"), dataPath());
    environment.insert(QStringLiteral("HUX_LOG_DIR"), m_home.filePath(QStringLiteral("log")));
    // the session servers inherit it from the broker
    if (!m_snapshotPath.isEmpty())
        environment.insert(QStringLiteral("TELVORA_DEMO_SNAPSHOT"), m_snapshotPath);
    m_program.setEnvironment(environment);
    m_arguments = QStringList { QStringLiteral("--port"), QStringLiteral("0") } + arguments;
    return launchProgram();
}

bool brokerRun::launchProgram()
{
    m_port = 0;
    m_fingerprint.clear();
    m_plain = false;
    return m_program.start(program(), m_arguments);
}

QString brokerRun::program() const
{
    if (m_binDirectory.isEmpty())
        return QStringLiteral(TELVORA_BROKER_PROGRAM);
    return QDir(m_binDirectory).filePath(QStringLiteral("telvora-broker"));
}

bool brokerRun::waitUntilServing()
{
    const QRegularExpressionMatch listening = m_program.waitForLine(
        QRegularExpression(QStringLiteral("Broker listening on port (\\d+)")), 20000);
    if (!listening.hasMatch())
        return false;
    // said before it listens: TLS with the certificate of that fingerprint, or plain
    const QRegularExpressionMatch tls = m_program.waitForLine(
        QRegularExpression(QStringLiteral("speak TLS with the .*certificate .*SHA-256 fingerprint "
                                          "((?:[0-9A-F]{2}:){31}[0-9A-F]{2})")),
        0);
    m_plain = !tls.hasMatch()
        && m_program
               .waitForLine(QRegularExpression(QStringLiteral("speak the UNENCRYPTED protocol")), 0)
               .hasMatch();
    m_fingerprint = tls.captured(1);
    if (m_fingerprint.isEmpty() && !m_plain) {
        qWarning("The broker named neither its certificate nor the unencrypted protocol");
        return false;
    }
    m_port = listening.captured(1).toUShort();
    return true;
}

QStringList brokerRun::clientTrustArguments() const
{
    if (m_plain)
        return { QStringLiteral("--plain") };
    return { QStringLiteral("--pin-fingerprint"), m_fingerprint };
}

QStringList brokerRun::clientArguments() const
{
    return QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                         QStringLiteral("--port"), QString::number(m_port) }
    + clientTrustArguments();
}

huxTlsPeerCheck brokerRun::peerCheck() const
{
    if (m_plain)
        return huxTlsPeerCheck::plain();
    return huxTlsPeerCheck::pinned(huxTlsFingerprint::fromText(m_fingerprint));
}

bool brokerRun::kill()
{
    QProcess &process = m_program.process();
    if (process.state() == QProcess::NotRunning)
        return false;
    process.kill();
    return process.waitForFinished(30000);
}

bool brokerRun::restart()
{
    return !m_arguments.isEmpty() && !m_program.isRunning() && launchProgram()
        && waitUntilServing();
}

int brokerRun::stop()
{
    QProcess &process = m_program.process();
    if (process.state() == QProcess::NotRunning)
        return -1;
    process.terminate();
    return m_program.waitForExit(30000);
}

bool brokerRun::startForSnapshots(const QString &snapshotPath, int maxSessions,
                                  const QStringList &arguments)
{
    m_snapshotPath = snapshotPath;
    const quint16 firstServerPort = unusedPorts(qMax(2, maxSessions));
    return firstServerPort && start(firstServerPort, maxSessions, arguments);
}

QString brokerRun::serverProgramPath() const
{
    return m_home.filePath(QStringLiteral("servers/telvora-server-desktop"));
}

QString brokerRun::serverLogPath() const
{
    return m_home.filePath(QStringLiteral("servers.log"));
}
