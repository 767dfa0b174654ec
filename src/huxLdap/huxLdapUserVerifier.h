#pragma once

#include "huxLdap.h"
#include "huxLdap_export.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>

class huxLdapUserVerifierPrivate;

// Verifies a login and password against a directory: binds, finds the user's
// entry, checks its memberships against the authorized groups and proves the
// password with a bind as the user wherever the first bind did not.
//
// The bind user DN is either a template holding "$login" (bound with the
// user's own credentials, "direct mode") or a service account's DN ("service
// mode"); empty, the DN is formed from the uid attribute and the user base DN.
//
// The directory is reached over TLS (transport(), StartTLS by default) and its
// certificate checked against caCertificateFile(); plain LDAP only when
// allowPlainConnection() is set. The server address may be a URL:
// "ldaps://host[:port]" is ldaps, "ldap://host[:port]" StartTLS.
//
// A verify answers within VerifyTimeoutMs (15 s): its connects, binds and
// search share that one bound, each step allowed what the steps before it
// left; a directory that has not answered by then fails the login. Looking
// up the server's name is left to libldap and the system's resolver, whose
// own time-outs apply.
class HUXLDAP_EXPORT huxLdapUserVerifier
{
public:
    static constexpr int VerifyTimeoutMs = 15000;

    enum VerifyResult {
        VerifyOk = 0,
        VerifyFailed = 1,
        VerifyNotInGroup = 2,
        VerifyNotConfigured = 3,
        VerifyEmptyLogin = 4,
    };

    huxLdapUserVerifier();
    virtual ~huxLdapUserVerifier();

    QString serverAddress() const;
    void setServerAddress(const QString &serverAddress);
    int serverPort() const;
    void setServerPort(int serverPort); // negative: 389, or 636 with ldaps
    // For a server address without a scheme; StartTls by default.
    huxLdap::Transport transport() const;
    void setTransport(huxLdap::Transport transport);
    // Whether the transport is ldaps; setting false means StartTLS.
    bool useLdapSSL() const;
    void setUseLdapSSL(bool useLdapSsl);
    // The PEM file of the CAs the directory's certificate must come from;
    // empty (the default): the system's trusted CAs.
    QString caCertificateFile() const;
    void setCaCertificateFile(const QString &caCertificateFile);
    // Whether a bind may go without TLS: with the Plain transport, or when the
    // server refuses StartTLS. Off by default.
    bool allowPlainConnection() const;
    void setAllowPlainConnection(bool allow);
    QString baseDn() const;
    void setBaseDn(const QString &baseDn);
    QString userBaseDn() const;
    void setUserBaseDn(const QString &userBaseDn);
    QString bindUserDn() const;
    void setBindUserDn(const QString &bindUserDn);
    QString bindUserPassword() const;
    void setBindUserPassword(const QString &bindUserPassword);
    QString uidAttribute() const;
    void setUidAttribute(const QString &uidAttribute);
    QString additionalFilter() const; // a filter body without its outer parentheses
    void setAdditionalFilter(const QString &additionalFilter);
    QStringList userGroups() const;
    void setUserGroups(const QStringList &userGroups);

    // The authorized group that matched in the last verify, or null.
    QString matchingGroup() const;

    // A VerifyResult, within VerifyTimeoutMs. The password is used as typed;
    // the login trimmed.
    int verify(const QString &login, const QString &password);

    // Why the last verify failed, as one English phrase for the log; empty
    // after a verify that succeeded. The text up to the first ": " is the
    // short form for the user ("the directory's certificate is not
    // trusted"), the rest details it. Never holds a password.
    QString failureText() const;

private:
    Q_DISABLE_COPY(huxLdapUserVerifier)
    Q_DECLARE_PRIVATE(huxLdapUserVerifier)
    QScopedPointer<huxLdapUserVerifierPrivate> d_ptr;
};
