#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private slapd for one test program: an mdb database under a temporary
// folder with the memberof overlay, the test directory loaded, plain LDAP and
// LDAP over TLS on free ports of 127.0.0.1 (a certificate from a test CA made
// at start) and an ldapi socket. Peer-credential (SASL EXTERNAL) binds on the
// socket may read the directory; anonymous binds may read nothing.
class huxTestSlapd
{
public:
    huxTestSlapd();
    ~huxTestSlapd();

    bool start(); // false: see errorString()
    QString errorString() const { return m_error; }

    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    QString ldapiUrl() const;
    QString caCertificateFile() const;

    static QString suffix() { return QStringLiteral("dc=example,dc=com"); }
    static QString adminDn() { return QStringLiteral("cn=admin,dc=example,dc=com"); }
    static QString adminPassword() { return QStringLiteral("admin-pw"); }

private:
    bool makeCertificates();
    bool writeConfiguration();
    bool launch();
    bool loadDirectory();
    bool runTool(const QString &program, const QStringList &arguments);
    QString path(const QString &name) const;

    QTemporaryDir m_folder;
    QProcess m_slapd;
    int m_port = 0;
    int m_tlsPort = 0;
    QString m_error;
};
