#include "clientSession.h"

#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QSettings>
#include <QTest>

using namespace testSupport;

clientSession::clientSession(const QSize &sessionSize, const QPoint &windowPosition,
                             const QSize &windowSize)
    : m_sessionSize(sessionSize)
    , m_windowPosition(windowPosition)
    , m_windowSize(windowSize.isValid() ? windowSize : sessionSize)
    , m_client(m_home)
{ }

bool clientSession::start(const brokerRun &broker, const QStringList &arguments, int timeoutMs)
{
    return launch(broker, arguments + QStringList { QStringLiteral("--no-dialog") })
        && waitForSession(timeoutMs);
}

bool clientSession::startThroughDialog(const brokerRun &broker, const QStringList &arguments,
                                       int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    return launch(broker, arguments) && pressConnect(timeoutMs)
        && waitForSession(int(qMax<qint64>(0, deadline.remainingTime())));
}

bool clientSession::pressConnect(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // the program's one visible window before a session
    m_dialog = waitForWindow(QString(), timeoutMs, m_client.processId());
    if (!m_dialog) {
        m_error = QStringLiteral("no connect dialog: ") + m_client.standardError();
        return false;
    }
    // the dialog may take a moment before it takes keys
    static const QRegularExpression contacting(QStringLiteral("Contacting broker at"));
    do {
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("Connect was not pressed: ") + m_client.standardError();
            return false;
        }
        pressKey(m_dialog, QStringLiteral("Return"));
    } while (!m_client.waitForLine(contacting, 2000).hasMatch());
    return true;
}

bool clientSession::launch(const brokerRun &broker, const QStringList &arguments)
{
    if (m_storePlacement) {
        // the session window where and as large as asked
        QSettings settings(m_home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), m_windowPosition);
        settings.setValue(QStringLiteral("application/size"), m_windowSize);
    }
    const QString size =
        QStringLiteral("%1x%2").arg(m_sessionSize.width()).arg(m_sessionSize.height());
    if (!m_client.start(QStringList { QStringLiteral("--port"), QString::number(broker.port()) }
                        + broker.clientTrustArguments() + arguments
                        + QStringList { QStringLiteral("--size"), size,
                                        QStringLiteral("--screen-size"), size,
                                        QStringLiteral("--no-update-check") })) {
        m_error = QStringLiteral("telvora-client did not start");
        return false;
    }
    return true;
}

bool clientSession::waitForSession(int timeoutMs)
{
    if (!m_client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), timeoutMs)
             .hasMatch()) {
        m_error = m_client.standardError();
        return false;
    }
    // another client of the session shows the same title
    m_window = waitForWindow(QStringLiteral("^Session ID - [0-9]{8}"), 10000, m_client.processId());
    if (!m_window) {
        m_error = QStringLiteral("no session window");
        return false;
    }
    static const QRegularExpression shortId(QStringLiteral("^Session ID - ([0-9]{8})"));
    m_sessionId = shortId.match(windowTitle(m_window)).captured(1);
    return true;
}

double clientSession::waitForServedPicture(QTemporaryDir &folder, const QString &clientPicture,
                                           int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    forever
    {
        const double quality =
            servedWindowPsnr(m_window, folder.path(), clientPicture, m_sessionSize);
        if (quality >= demoSession::minimumPsnr)
            return quality;
        if (deadline.hasExpired()) {
            folder.setAutoRemove(false); // kept for a look
            return quality;
        }
        QTest::qWait(200);
    }
}
