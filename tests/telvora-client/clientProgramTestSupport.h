#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

/*!
 * One run of the telvora-client program with a home of its own: settings,
 * data, log and runtime folders, and the system configuration folders
 * (XDG_CONFIG_DIRS) in which an administrator's broker host would lie. Two
 * runs that share a home see each other as instances of the same user.
 */
class clientProgramHome
{
public:
    clientProgramHome();
    bool isValid() const { return m_home.isValid(); }
    QString path(const QString &name) const { return m_home.filePath(name); }
    QString settingsFile() const { return path(QStringLiteral("settings/settings.ini")); }
    QString logFolder() const { return path(QStringLiteral("log")); }
    //! Writes the system-wide broker host the program reads at start.
    bool setSystemBrokerHost(const QString &host);
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_home;
};

class clientProgramRun
{
public:
    explicit clientProgramRun(const clientProgramHome &home);
    ~clientProgramRun();

    //! Extra variables for the program's environment, before start().
    void setEnvironmentVariable(const QString &name, const QString &value);
    bool start(const QStringList &arguments);
    //! Waits for the program to end; its exit code, or -1 when it did not end in time.
    int waitForExit(int timeoutMs);

    //! The first line of standard error (also one seen before) that matches.
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int timeoutMs);
    QString standardOutput();
    QString standardError();
    qint64 processId() const { return m_process.processId(); }
    void terminate();

private:
    void readOutput();

    const clientProgramHome &m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QString m_output;
    QString m_errors;
};

//! The first visible X window whose title matches the pattern; 0 when none came in time.
qulonglong waitForWindow(const QString &titlePattern, int timeoutMs);
//! Presses a key in a window (focus moved there first); true when xdotool succeeded.
bool pressKey(qulonglong window, const QString &key);
//! A click with the left button at a window position.
bool clickAt(qulonglong window, const QPoint &position);
//! Saves the window's picture as the X server shows it (xwd, converted by ffmpeg).
bool grabWindow(qulonglong window, const QString &pngPath);
/*!
 * ffmpeg's PSNR of the luma (Y of YUV 4:4:4) of the first picture's top-left
 * part against the second; -1 on failure. Luma, because the JPEG frames
 * halve the chroma resolution by design.
 */
double psnr(const QString &picturePath, const QString &referencePath, const QSize &referenceSize);
/*!
 * Has the demo session server (started with TELVORA_DEMO_SNAPSHOT pointing at
 * snapshotPath) write a PNG of its window there; true when it did within 10 s.
 */
bool requestServedSnapshot(const QString &snapshotPath);

/*!
 * Grabs the client window into folder/clientPicture and compares it with a
 * fresh picture of the served window (folder/served.png, which must be
 * servedSize): the luma PSNR in dB, or -1 (with a warning) when a picture
 * could not be taken or has the wrong size.
 */
double servedWindowPsnr(qulonglong clientWindow, const QString &folder, const QString &clientPicture,
                        const QSize &servedSize);
