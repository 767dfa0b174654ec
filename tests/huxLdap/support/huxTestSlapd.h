#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private slapd for one test program: an mdb database under a temporary
// folder with the memberof overlay, the test directory loaded, plain LDAP and
// LDAP over TLS on free ports of 127.0.0.1 (a certificate from a test CA made
// at start) and an ldapi socket. Peer-credential (SASL EXTERNAL) binds on the
// socket may read the directory; anonymous binds may read nothing.
//
// setSelfSignedCertificate() makes it present a self-signed certificate in
// place of the test CA's, for names of the caller's choice.
//
// Searches of bound users (not of the admin) return at most sizeLimit()
// entries unless they are paged; paged ones may read everything, except the
// clerk's, which end with an error after clerkPagedLimit() entries in all.
class huxTestSlapd
{
public:
    huxTestSlapd();
    ~huxTestSlapd();

    bool start(); // false: see errorString()
    bool load(const QByteArray &ldif); // adds entries as the admin; false: see errorString()
    QString errorString() const { return m_error; }

    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    QString ldapiUrl() const;
    QString caCertificateFile() const;
    // Before start(): serve TLS with a self-signed certificate for these
    // subjectAltName entries ("IP:127.0.0.1", "DNS:directory.invalid")
    // instead of the one from the test CA.
    void setSelfSignedCertificate(const QString &subjectAltNames)
    {
        m_selfSignedNames = subjectAltNames;
    }
    // The certificate the server presents; a self-signed one is its own CA.
    QString serverCertificateFile() const;

    static QString suffix() { return QStringLiteral("dc=example,dc=com"); }
    static QString adminDn() { return QStringLiteral("cn=admin,dc=example,dc=com"); }
    static QString adminPassword() { return QStringLiteral("admin-pw"); }
    static QString clerkDn() { return QStringLiteral("uid=clerk,ou=people,dc=example,dc=com"); }
    static QString clerkPassword() { return QStringLiteral("clerk-pw"); }
    static int sizeLimit() { return SizeLimit; }
    static int clerkPagedLimit() { return ClerkPagedLimit; }

private:
    static constexpr int SizeLimit = 5;
    static constexpr int ClerkPagedLimit = 8;

    bool makeCertificates();
    bool makeSelfSignedCertificate();
    bool writeConfiguration();
    bool launch();
    bool loadDirectory();
    bool addEntries(const QString &ldifFile);
    bool runTool(const QString &program, const QStringList &arguments);
    QString path(const QString &name) const;

    QTemporaryDir m_folder;
    QProcess m_slapd;
    int m_port = 0;
    int m_tlsPort = 0;
    int m_loads = 0;
    QString m_selfSignedNames;
    QString m_error;
};
