#include "clientSession.h"

#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QSettings>
#include <QTest>

clientSession::clientSession(const QSize &sessionSize)
    : m_sessionSize(sessionSize)
    , m_client(m_home)
{ }

bool clientSession::start(quint16 brokerPort, const QStringList &arguments, int timeoutMs)
{
    {
        // the session window at the top-left corner, as large as the session
        QSettings settings(m_home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("application/pos"), QPoint(0, 0));
        settings.setValue(QStringLiteral("application/size"), m_sessionSize);
    }
    const QString size =
        QStringLiteral("%1x%2").arg(m_sessionSize.width()).arg(m_sessionSize.height());
    if (!m_client.start(
            QStringList { QStringLiteral("--port"), QString::number(brokerPort) } + arguments
            + QStringList { QStringLiteral("--size"), size, QStringLiteral("--screen-size"), size,
                            QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") })) {
        m_error = QStringLiteral("telvora-client did not start");
        return false;
    }
    if (!m_client.waitForLine(QRegularExpression(QStringLiteral("First frame drawn")), timeoutMs)
             .hasMatch()) {
        m_error = m_client.standardError();
        return false;
    }
    m_window = waitForWindow(QStringLiteral("^Session ID - [0-9]{8}"), 10000);
    if (!m_window)
        m_error = QStringLiteral("no session window");
    return m_window != 0;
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
