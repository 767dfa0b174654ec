#pragma once

#include "telvoraApp_export.h"

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QScopedPointer>

class huxTelvoraClientInitDialogPrivate;

/*!
 * The window the streaming client shows before a session starts, and again
 * after a connection failed: a new session or joining an existing one by its
 * id, the login for a broker that asks for one (user name and password, the
 * password masked), the advanced connection settings (broker host and port,
 * frame rate and bandwidth wishes), the connection log and the Connect and
 * Quit buttons.
 *
 * The dialog only enables and disables its widgets; whoever owns it fills it,
 * reacts to connectRequest() and quitRequest() and writes its progress into
 * the log. GUI thread only.
 */
class TELVORAAPP_EXPORT huxTelvoraClientInitDialog : public QDialog
{
    Q_OBJECT
public:
    enum Status {
        Idle = 0,
        Connecting = 1, //!< the connection settings and the session choice are locked
    };
    Q_ENUM(Status)

    explicit huxTelvoraClientInitDialog(QWidget *parent = nullptr);
    ~huxTelvoraClientInitDialog() override;

    Status status() const;

    QString brokerHost() const;
    void setBrokerHost(const QString &host);
    int brokerPort() const;
    void setBrokerPort(int port);
    int frameRate() const;
    void setMaxFrameRate(int framesPerSecond);
    bool isFixedFrameRate() const;
    void setFixedFrameRate(bool isFixed);
    //! In kbit/s.
    int videoBandwidth() const;
    void setVideoBandwidth(int kiloBitsPerSec);
    bool isFixedBandwidth() const;
    void setFixedBandwidth(bool isFixed);
    bool isNewSession() const;
    void setNewSession(bool isNew);
    //! Empty while "New Session" is chosen, whatever the id field holds.
    QString sessionId() const;
    void setSessionId(const QString &id);
    //! Without surrounding blanks; empty: no login is given.
    QString userName() const;
    void setUserName(const QString &userName);
    //! As typed; the dialog never stores it.
    QString password() const;
    void setPassword(const QString &password);

    //! The failure shown above the buttons; empty when none is shown.
    QString failureText() const;
    //! True while Connect waits out a pause after failures (see holdConnect()).
    bool isConnectHeld() const;

signals:
    //! Connect was pressed, or the owner asks to connect at once.
    void connectRequest();
    void quitRequest();

public slots:
    //! Logs the message with the current time; alignment and colour are not used.
    void appendSplashLogMessage(QString msg, int alignment, QColor color);
    //! Appends "[hh:mm:ss.zzz] " with the time, then the message; severity is not used.
    void appendLogMessage(QDateTime when, QString msg, int severity);
    void setStatus(huxTelvoraClientInitDialog::Status status);
    //! Shows why the last attempt failed, in a line that stays until the next Connect.
    void showFailure(const QString &text);
    /*!
     * Keeps Connect from starting an attempt for ms: the button counts the
     * seconds down and is pressed by nothing, neither a key held down nor a
     * click, until they have passed.
     */
    void holdConnect(int ms);

protected:
    //! A Return or Enter that repeats (a key held down) presses Connect once, not again and again.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void onSessionStartGroupChanged();
    void onShowAdvancedToggled(bool checked);
    void showDocumentation();
    void onConnectRequested();

private:
    Q_DECLARE_PRIVATE(huxTelvoraClientInitDialog)
    QScopedPointer<huxTelvoraClientInitDialogPrivate> d_ptr;
};
