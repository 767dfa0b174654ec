#pragma once

#include "huxTestProgram.h"

#include <QString>
#include <QTemporaryDir>

// A private Samba file server for one test program: a standalone server with
// its own smb.conf, account database and state under a temporary folder. Its
// accounts are system users (Samba accounts need one): "daemon" (full name
// "Daemon Account", password accountPassword()) and "games" ("Games
// Account", disabled); there is one local group, "Radiologists".
//
// Samba's clients reach a server on port 445 only, so start() first moves the
// calling thread into a network namespace of its own, with nothing but its
// loopback interface (this needs root): the server listens there on
// 127.0.0.1:445, for this thread and the processes it starts alone.
class huxTestSmbd
{
public:
    huxTestSmbd();
    ~huxTestSmbd();

    bool start(); // false: see errorString()
    QString errorString() const { return m_error; }

    QString configFile() const;
    static QString accountPassword() { return QStringLiteral("daemon-pw"); }
    QString accountSid() const { return m_accountSid; } // "S-1-5-21-..."

private:
    bool enterPrivateNetwork();
    bool writeConfiguration();
    bool addAccounts();
    bool launch();
    bool runTool(const QString &program, const QStringList &arguments,
                 const QByteArray &input = QByteArray(), QByteArray *output = nullptr);
    QString path(const QString &name) const;

    QTemporaryDir m_folder;
    testSupport::huxTestProgram m_rpcServer;
    testSupport::huxTestProgram m_smbd;
    QString m_accountSid;
    QString m_error;
};
