#pragma once

#include <QString>

class brokerRun;
class huxTestSlapd;

/*!
 * The broker program's directory login against the suite's test slapd
 * (huxTestSlapd), over TLS (ldaps): members of the group Staff (jdoe, mroe)
 * may start and join sessions; jane is in Research only. The broker finds the
 * users with the directory's admin account, whose password lies in an
 * owner-only file of the broker's home.
 */
namespace directoryLogin {

//! Whom the broker's LDAP client trusts for the directory's certificate.
enum class Trust {
    TestCa, //!< the slapd's test CA
    SystemDefault, //!< what the system trusts: not the test CA
};

/*!
 * Writes the login settings of broker (call before its start()); port 0 is
 * the slapd's TLS port. False, and *error says why, when the password file
 * cannot be written.
 */
bool configure(brokerRun &broker, const huxTestSlapd &slapd, QString *error,
               Trust trust = Trust::TestCa, int port = 0);

} // namespace directoryLogin
