#pragma once

#include "brokerRun.h"
#include "clientProgramRun.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

//! The demo session of the end-to-end tests and what they expect of it.
namespace demoSession {
inline const QSize size(800, 600);
constexpr int startMs = 60000; //!< until the client drew its first frame
constexpr double minimumPsnr = 35.0; //!< of the client's window against the served one
constexpr int pictureMs = 20000; //!< until the client's window shows the served one
} // namespace demoSession

/*!
 * The telvora-client program in a whole session against a broker: its
 * window at windowPosition (the top-left corner of the screen unless given),
 * as large as windowSize (the session's size unless given), the first frame
 * drawn and the session window found on the X server.
 *
 * Change home() (settings, system broker host) before start().
 */
class clientSession
{
public:
    explicit clientSession(const QSize &sessionSize, const QPoint &windowPosition = QPoint(0, 0),
                           const QSize &windowSize = QSize());

    //! No placement is stored before start(): the window takes the client's default one.
    void useDefaultPlacement() { m_storePlacement = false; }

    clientProgramHome &home() { return m_home; }
    clientProgramRun &client() { return m_client; }
    qulonglong window() const { return m_window; }
    //! The short session id the window's title shows, once started.
    QString sessionId() const { return m_sessionId; }

    /*!
     * Starts the client against the broker with the extra arguments
     * ("--decoder", "image", ...), trusting the broker's certificate (or
     * speaking its unencrypted protocol) as brokerRun::clientTrustArguments()
     * says, and waits up to timeoutMs for its first frame, then for its
     * window. False, with error() saying why, when either did not come.
     */
    bool start(const brokerRun &broker, const QStringList &arguments, int timeoutMs);
    /*!
     * As start(), but as a user starts the client: its connect dialog
     * opens, and Return (Connect, the dialog's default button) starts the
     * session. dialog() is that dialog's window.
     */
    bool startThroughDialog(const brokerRun &broker, const QStringList &arguments, int timeoutMs);
    /*!
     * The steps of the starts above, for a session that is not to come up:
     * the program started against the broker with the arguments (add
     * "--no-dialog" to connect at once); Connect pressed in its dialog, once
     * the dialog took it; the first frame drawn and the session window found.
     */
    bool launch(const brokerRun &broker, const QStringList &arguments);
    bool pressConnect(int timeoutMs);
    bool waitForSession(int timeoutMs);
    qulonglong dialog() const { return m_dialog; }
    QString error() const { return m_error; }

    /*!
     * Waits until the client's window shows the served window with a luma
     * PSNR of at least demoSession::minimumPsnr dB, comparing fresh pictures
     * (kept in folder, which is kept on failure for a look) until timeoutMs
     * has passed: the last PSNR, -1 when no comparison could be made.
     */
    double waitForServedPicture(QTemporaryDir &folder, const QString &clientPicture,
                                int timeoutMs = demoSession::pictureMs);

private:
    QSize m_sessionSize;
    QPoint m_windowPosition;
    QSize m_windowSize;
    bool m_storePlacement = true;
    clientProgramHome m_home;
    clientProgramRun m_client;
    qulonglong m_window = 0;
    qulonglong m_dialog = 0;
    QString m_sessionId;
    QString m_error;
};
