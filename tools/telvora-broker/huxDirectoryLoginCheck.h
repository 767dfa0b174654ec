#pragma once

#include "huxDirectoryLoginSettings.h"
#include "huxLoginCheck.h"

/*!
 * The broker's login check against an LDAP directory, with the suite's
 * huxLdapUserVerifier: a login is accepted when its password is the user's
 * and the user is a member of one of the authorized groups. A verifier is
 * made for every check, so that checks run side by side on the broker's
 * worker threads; each answers within the verifier's bound
 * (huxLdapUserVerifier::VerifyTimeoutMs).
 *
 * Over TLS the directory's certificate is checked against what libldap
 * trusts: its own configuration (TLS_CACERT of ldap.conf) or the variable
 * LDAPTLS_CACERT in the broker's environment. The verifier is configured in
 * one place, configure().
 */
class huxDirectoryLoginCheck : public huxLoginCheck
{
public:
    explicit huxDirectoryLoginCheck(const huxDirectoryLoginSettings &settings);

    Verdict check(const QString &userName, const QString &password) const override;

    //! A line for the broker's log: where logins are checked, and for which groups.
    QString description() const;

private:
    const huxDirectoryLoginSettings m_settings;
};
