#pragma once

#include "huxTestProgram.h"

#include <QTemporaryDir>

/*!
 * A home of the telvora-client program: settings, data, log and runtime
 * folders, and the system configuration folders (XDG_CONFIG_DIRS) in which
 * an administrator's broker host would lie. Two runs that share a home see
 * each other as instances of the same user.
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

/*!
 * How long a test waits for the program to do what takes it a second or two
 * on a quiet machine (start and show a box, end once its box is closed or a
 * signal came): a guard against a hang, generous for the test runs that keep
 * a machine at a load of 40 and more.
 */
constexpr int clientProgramStepMs = 60000;

//! One run of the telvora-client program in a home.
class clientProgramRun : public testSupport::huxTestProgram
{
public:
    explicit clientProgramRun(const clientProgramHome &home);

    //! Extra variables for the program's environment, before start().
    void setEnvironmentVariable(const QString &name, const QString &value);
    //! A variable the program starts without, before start().
    void removeEnvironmentVariable(const QString &name);
    //! Runs that program (an installed telvora-client) instead of the build tree's, before start().
    void setProgram(const QString &path) { m_programPath = path; }
    bool start(const QStringList &arguments);

private:
    QString m_programPath;
};
