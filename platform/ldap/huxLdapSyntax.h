// LDAP text forms that OpenLDAP parses and writes for us: the escaped form of
// an assertion value inside a search filter (RFC 4515) and the first relative
// distinguished name of a DN (RFC 4514).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace huxLdapSyntax {

// The value with "*", "(", ")", "\" and NUL written as "\2a" etc., so that
// the server matches it literally. Null for a null input.
QString filterValue(const QString &value);

struct AttributeValue
{
    QString type;
    QString value;
};

// The attribute-value pairs of the DN's first RDN with their values unescaped;
// empty when the text is not a DN or its first RDN holds a binary (#hex) value.
QList<AttributeValue> firstRdn(const QString &dn);

} // namespace huxLdapSyntax
