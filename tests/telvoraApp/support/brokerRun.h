#pragma once

#include "huxTestProgram.h"
#include "huxTlsPeerCheck.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

/*!
 * The telvora-broker program with settings and data of its own. It starts
 * the demo session server through a small script that appends the server's
 * standard error to serverLogPath().
 *
 * It speaks TLS with the self-signed certificate it makes in its data folder
 * at its first start (or the site's, given as settings), as a broker does
 * unless told otherwise; its clients pin the fingerprint it logs at start
 * (clientTrustArguments(), peerCheck()). With the setting
 * "telvora/plainProtocol" on it speaks the unencrypted protocol, and so do
 * its clients.
 *
 * When the object goes, the broker is stopped, and so are the session
 * servers its earlier runs left running (a run killed with SIGKILL leaves
 * its servers to go on).
 *
 * useInstalledPrograms() runs an installed broker instead, which starts the
 * session server installed beside it, as a site's broker does.
 */
class brokerRun
{
public:
    brokerRun() = default;
    ~brokerRun();
    brokerRun(const brokerRun &) = delete;
    brokerRun &operator=(const brokerRun &) = delete;

    //! Session servers take the ports from firstServerPort on; arguments go to the broker.
    bool start(quint16 firstServerPort, int maxSessions,
               const QStringList &arguments = QStringList());
    //! Starts the broker as start() does but returns at once, for brokers started side by side;
    //! waitUntilServing() then waits for it.
    bool launch(quint16 firstServerPort, int maxSessions,
                const QStringList &arguments = QStringList());
    //! Waits until the launched broker listens (20 s at most); false when it ended first.
    bool waitUntilServing();
    /*!
     * Starts the broker for whole client sessions: its demo session servers
     * take free ports and write their window to snapshotPath when asked
     * (see requestServedSnapshot()).
     */
    bool startForSnapshots(const QString &snapshotPath, int maxSessions,
                           const QStringList &arguments = QStringList());
    //! A further setting ("section/key") written before start().
    void setSetting(const QString &path, const QVariant &value)
    {
        m_settings.append({ path, value });
    }
    /*!
     * A further setting ("section/key") written into the settings file as a
     * site writes it by hand: the line "key=text" under its section, as it
     * stands (setSetting() goes through the settings store, which quotes a
     * text with a comma). It takes the place of a setSetting() of the same key.
     */
    void setSettingText(const QString &path, const QByteArray &text)
    {
        m_settingTexts.append({ path, text });
    }
    //! Kills the broker with SIGKILL, as a crash would: its session servers go on.
    bool kill();
    /*!
     * Sends the signal (SIGKILL, SIGSTOP, SIGCONT, ...) to the session
     * servers of this broker's runs, as a crash, a hang or its end would
     * come to them: how many got it.
     */
    int signalSessionServers(int signalNumber);
    //! The process ids of the session servers of this broker's runs that are running now.
    QList<qint64> sessionServerProcessIds() const;
    //! Starts the broker again on the same settings and data (its client port may change).
    bool restart();
    //! Stops the broker with SIGTERM, as a service manager does, and waits for its end
    //! (30 s at most): its exit code, -1 when it did not end or crashed.
    int stop();
    /*!
     * Runs the broker of an installed suite, binDirectory/telvora-broker, with
     * the setting of the session servers' folder left out: it starts
     * binDirectory/telvora-server-desktop, found beside itself, and keeps its
     * output in the log folder as it keeps any server's (call before start()).
     */
    void useInstalledPrograms(const QString &binDirectory) { m_binDirectory = binDirectory; }
    //! The broker program that start() runs.
    QString program() const;
    //! Variables the broker, and so its session servers, start without (call before start()).
    void removeFromEnvironment(const QStringList &names) { m_removedVariables = names; }
    //! A variable the broker, and so its session servers, start with (call before start()).
    void setEnvironmentVariable(const QString &name, const QString &value)
    {
        m_addedVariables.append({ name, value });
    }
    //! A folder of the broker's own, for files its settings name.
    QString homePath(const QString &name) const { return m_home.filePath(name); }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_program.processId(); }
    //! The broker's data folder (its SQLite session database lies there).
    QString dataPath() const { return m_home.filePath(QStringLiteral("data")); }
    QString serverLogPath() const;
    //! The session server program the broker starts (a script; remove it to see the broker without
    //! it).
    QString serverProgramPath() const;
    QString output() { return m_program.output(); }
    //! The first line of this run's output that matches, waiting up to timeoutMs.
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int timeoutMs)
    {
        return m_program.waitForLine(pattern, timeoutMs);
    }
    //! The broker's exit code once it ended (see huxTestProgram::waitForExit()).
    int waitForExit(int timeoutMs) { return m_program.waitForExit(timeoutMs); }

    /*!
     * The SHA-256 fingerprint of the certificate the broker (and so each of
     * its session servers) shows, in the text form its log gives at start:
     * empty when it speaks the unencrypted protocol, or before it started.
     */
    QString certificateFingerprint() const { return m_fingerprint; }
    bool isPlain() const { return m_plain; }
    //! What a telvora-client of this broker is given to trust it: "--pin-fingerprint" and
    //! the fingerprint, or "--plain".
    QStringList clientTrustArguments() const;
    //! A telvora-client's arguments that aim it at this broker on 127.0.0.1 and trust it.
    QStringList clientArguments() const;
    //! The check of a client of the test's own (a broker client, a stream client).
    huxTlsPeerCheck peerCheck() const;

private:
    QTemporaryDir m_home;
    QString m_snapshotPath;
    QStringList m_removedVariables;
    QList<QPair<QString, QString>> m_addedVariables;
    bool launchProgram();
    void endLeftSessionServers();

    QString m_binDirectory;
    QStringList m_arguments;
    QList<QPair<QString, QVariant>> m_settings;
    QList<QPair<QString, QByteArray>> m_settingTexts;
    testSupport::huxTestProgram m_program;
    quint16 m_port = 0;
    QString m_fingerprint;
    bool m_plain = false;
};
