#include "controllerTestSupport.h"

#include "huxDemoWorkstationWindow.h"
#include "huxSettingsManager.h"
#include "huxTelvoraClientController.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

huxClientMessageBoxPresenter messageBoxLog::presenter()
{
    return [this](const huxClientMessageBox &box) {
        m_boxes.push_back(box);
    };
}

std::unique_ptr<huxTelvoraClientController> bypassingController(huxTelvoraClientWidgetBase *window,
                                                                messageBoxLog &boxes,
                                                                const QString &host, int port)
{
    auto controller = std::make_unique<huxTelvoraClientController>();
    controller->setMessageBoxPresenter(boxes.presenter());
    controller->setTelvoraClientWidget(window);
    controller->setBypassBroker(true);
    controller->setBrokerHost(host);
    controller->setBrokerPort(port);
    return controller;
}

quint16 unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

quint16 unusedPorts(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 first = unusedPort();
        if (!first || first > 65535 - count)
            continue;
        bool allFree = true;
        for (int offset = 0; offset < count && allFree; ++offset) {
            QTcpServer probe;
            allFree = probe.listen(QHostAddress::Any, quint16(first + offset));
        }
        if (allFree)
            return first;
    }
    return 0;
}

peerProgram::~peerProgram()
{
    terminate();
}

bool peerProgram::start(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    return m_process.waitForStarted(10000);
}

QRegularExpressionMatch peerProgram::waitForLine(const QRegularExpression &pattern, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    forever
    {
        m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                return match;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return pattern.match(QString());
        // keep the test's own event loop running: the client lives in it
        QTest::qWait(20);
    }
}

void peerProgram::terminate()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QRegularExpressionMatch waitForFileLine(const QString &path, const QRegularExpression &pattern,
                                        int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    forever
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QStringList lines =
                QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                const QRegularExpressionMatch match = pattern.match(line);
                if (match.hasMatch())
                    return match;
            }
        }
        if (deadline.hasExpired())
            return pattern.match(QString());
        QTest::qWait(50);
    }
}

bool brokerRun::start(quint16 firstServerPort, int maxSessions, const QStringList &arguments)
{
    if (!m_home.isValid())
        return false;
    const QString settingsDir = m_home.filePath(QStringLiteral("settings"));
    const QString serverDir = m_home.filePath(QStringLiteral("servers"));
    if (!QDir().mkpath(settingsDir) || !QDir().mkpath(serverDir))
        return false;

    // the demo server under the name the client asks for, its errors kept in a file
    QFile script(serverDir + QStringLiteral("/telvora-server-desktop"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" 2>>'%2'\n")
                     .arg(QStringLiteral(TELVORA_SERVER_PROGRAM), serverLogPath())
                     .toLocal8Bit());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    {
        huxSettingsManager settings(settingsDir + QStringLiteral("/settings.ini"));
        namespace Telvora = huxSettings::Telvora;
        settings.setValue(Telvora::sessionServerDirectory, serverDir, false);
        settings.setValue(Telvora::firstTelvoraServerPort, firstServerPort, false);
        settings.setValue(Telvora::maxSessions, maxSessions, false);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUX_SETTINGS_DIR"), settingsDir);
    environment.insert(QStringLiteral("HUX_DATA_DIR"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("HUX_LOG_DIR"), m_home.filePath(QStringLiteral("log")));
    if (!m_program.start(QStringLiteral(TELVORA_BROKER_PROGRAM),
                         QStringList { QStringLiteral("--port"), QStringLiteral("0") } + arguments,
                         environment))
        return false;
    const QRegularExpressionMatch listening = m_program.waitForLine(
        QRegularExpression(QStringLiteral("Broker listening on port (\\d+)")), 20000);
    m_port = listening.hasMatch() ? listening.captured(1).toUShort() : 0;
    return m_port != 0;
}

QString brokerRun::serverLogPath() const
{
    return m_home.filePath(QStringLiteral("servers.log"));
}

QPoint demoButtonCentre(const QSize &windowSize, const QString &text)
{
    // the same window the server shows, laid out at the same size
    huxDemoWorkstationWindow window;
    window.resize(windowSize);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QPoint();
    const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
    for (const QPushButton *button : buttons) {
        if (button->text() == text)
            return button->mapTo(&window, button->rect().center());
    }
    return QPoint();
}
