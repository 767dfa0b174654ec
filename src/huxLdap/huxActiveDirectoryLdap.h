#pragma once

#include "huxLdap.h"
#include "huxLdap_export.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>

class huxActiveDirectoryLdapPrivate;

// Membership questions to an Active Directory domain controller over LDAP.
// Users are named by their DNs; groups by their cn on input and their DNs on
// output. Only direct memberships count.
//
// The connection runs over TLS (transport(), StartTLS by default) and checks
// the controller's certificate against caCertificateFile(); plain LDAP only
// when allowPlainConnection() is set. The server may be a URL:
// "ldaps://host[:port]" is ldaps, "ldap://host[:port]" StartTLS, "ldapi://..."
// the local socket.
class HUXLDAP_EXPORT huxActiveDirectoryLdap
{
public:
    huxActiveDirectoryLdap();
    virtual ~huxActiveDirectoryLdap();

    // Replaces the connection; with a null DN and password binds with the
    // current credentials. The connection stays in place on failure.
    bool connectToServer(const QString &server, const QString &bindDn, const QString &password);

    // Used by the next connectToServer, as huxLdap uses them.
    huxLdap::Transport transport() const;
    void setTransport(huxLdap::Transport transport); // for a server without a scheme
    QString caCertificateFile() const;
    void setCaCertificateFile(const QString &caCertificateFile); // empty: the system's CAs
    bool allowPlainConnection() const;
    void setAllowPlainConnection(bool allow);

    QString baseDn() const;
    void setBaseDn(const QString &baseDn);
    QString domainName() const; // not provided: always null

    QStringList groupsForUser(const QString &userDn) const;
    bool isMemberOfGroup(const QString &userDn, const QString &groupName);
    // ok, when given, tells a whole answer from a failure: false when the
    // group was not found or its members could not all be read (the list is
    // then empty, never a part of them).
    QStringList usersInGroup(const QString &groupName, bool includeDisabledAccounts,
                             bool *ok = nullptr) const;

private:
    Q_DISABLE_COPY(huxActiveDirectoryLdap)
    Q_DECLARE_PRIVATE(huxActiveDirectoryLdap)
    QScopedPointer<huxActiveDirectoryLdapPrivate> d_ptr;
};
