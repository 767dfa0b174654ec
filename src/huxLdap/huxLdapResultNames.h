#pragma once

#include <QString>

// The name of an LDAP result code for the log ("LDAP_INVALID_CREDENTIALS"),
// or "[0x5b]" for a code without a name here.
QString ldapErrorName(unsigned long code);
