#include "huxLdapSyntax.h"

#include <ldap.h>

namespace huxLdapSyntax {

QString filterValue(const QString &value)
{
    if (value.isNull())
        return QString();
    QByteArray utf8 = value.toUtf8();
    berval in { ber_len_t(utf8.size()), utf8.data() };
    berval out { 0, nullptr };
    if (::ldap_bv2escaped_filter_value(&in, &out) != LDAP_SUCCESS)
        return QString();
    const QString escaped = QString::fromUtf8(out.bv_val, int(out.bv_len));
    ::ber_memfree(out.bv_val);
    return escaped.isNull() ? QString(QLatin1String("")) : escaped;
}

QList<AttributeValue> firstRdn(const QString &dn)
{
    QByteArray utf8 = dn.toUtf8();
    berval text { ber_len_t(utf8.size()), utf8.data() };
    LDAPDN parsed = nullptr;
    if (::ldap_bv2dn(&text, &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !parsed)
        return {};
    QList<AttributeValue> pairs;
    if (LDAPRDN rdn = parsed[0]) {
        for (LDAPAVA **ava = rdn; *ava; ++ava) {
            if ((*ava)->la_flags & LDAP_AVA_BINARY) {
                pairs.clear();
                break;
            }
            pairs.append(
                { QString::fromUtf8((*ava)->la_attr.bv_val, int((*ava)->la_attr.bv_len)),
                  QString::fromUtf8((*ava)->la_value.bv_val, int((*ava)->la_value.bv_len)) });
        }
    }
    ::ldap_dnfree(parsed);
    return pairs;
}

} // namespace huxLdapSyntax
