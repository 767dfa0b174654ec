#include "huxLdapResultNames.h"

QString ldapErrorName(unsigned long code)
{
    switch (code) {
    case 0:
        return QStringLiteral("LDAP_SUCCESS");
    case 1:
        return QStringLiteral("LDAP_OPERATIONS_ERROR");
    case 2:
        return QStringLiteral("LDAP_PROTOCOL_ERROR");
    case 3:
        return QStringLiteral("LDAP_TIMELIMIT_EXCEEDED");
    case 4:
        return QStringLiteral("LDAP_SIZELIMIT_EXCEEDED");
    case 5:
        return QStringLiteral("LDAP_COMPARE_FALSE");
    case 6:
        return QStringLiteral("LDAP_COMPARE_TRUE");
    case 7:
        return QStringLiteral("LDAP_AUTH_METHOD_NOT_SUPPORTED");
    case 10:
        return QStringLiteral("LDAP_REFERRAL");
    case 32:
        return QStringLiteral("LDAP_NO_SUCH_OBJECT");
    case 34:
        return QStringLiteral("LDAP_INVALID_DN_SYNTAX");
    case 49:
        return QStringLiteral("LDAP_INVALID_CREDENTIALS");
    case 51:
        return QStringLiteral("LDAP_BUSY");
    case 80:
        return QStringLiteral("LDAP_OTHER");
    case 81:
        return QStringLiteral("LDAP_SERVER_DOWN");
    case 87:
        return QStringLiteral("LDAP_FILTER_ERROR");
    case 89:
        return QStringLiteral("LDAP_PARAM_ERROR");
    default:
        return QStringLiteral("[0x%1]").arg(code, 0, 16);
    }
}
