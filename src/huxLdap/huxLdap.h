#pragma once

#include "huxLdap_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

class huxLdapPrivate;

// A synchronous LDAP version 3 client holding at most one session: initialize
// opens, connects and binds it, search runs subtree searches on it. The static
// functions escape text for DNs and render directory values and results.
//
// A null bind DN with a null password binds with the current credentials
// (Kerberos, or the peer credentials on an ldapi:// URL); empty ones bind
// anonymously; a DN with an empty password is refused without a round trip.
class HUXLDAP_EXPORT huxLdap
{
public:
    struct HUXLDAP_EXPORT huxLdapEntry
    {
        huxLdapEntry();
        huxLdapEntry(const huxLdapEntry &other);
        huxLdapEntry &operator=(const huxLdapEntry &other);
        ~huxLdapEntry();

        // The value list's first value, or the default when there is none.
        QByteArray firstValue(const QString &name,
                              const QByteArray &defaultValue = QByteArray()) const;
        // The DN and one "attribute: value" line per value, for the log.
        QString toString() const;

        QString dn; // null when the search asked for no DNs
        QHash<QString, QList<QByteArray>> attributes;
    };

    huxLdap();
    virtual ~huxLdap();

    bool initialize(const QString &host, const QString &bindDn, const QString &password,
                    int port = -1, bool useSsl = false);
    void uninitialize();
    // A subtree search, read page by page to the end. complete, when given,
    // tells whether the list is the whole answer: false after any failure,
    // whose list is empty (or, when reading an entry broke off, partial).
    QList<huxLdapEntry> search(const QString &baseDn, const QString &filter,
                               const QStringList &attributes = QStringList(), bool withDn = true,
                               bool *complete = nullptr);

    // Milliseconds that connect, TLS handshake and bind of initialize share,
    // and the time limit of every search (all of its pages); 0 or less: none.
    int timeout() const;
    void setTimeout(int milliseconds);

    static QString ldapEscape(const QString &text);
    static QByteArray toEscapedHex(const QByteArray &bytes);
    static QUuid bytesToUuid(const QByteArray &bytes);
    static QByteArray uuidToBytes(const QUuid &uuid);
    static QString guidToString(const QByteArray &bytes);
    static QString sidToString(const QByteArray &bytes);
    static QByteArray stringToSid(const QString &text);
    static QString ldapResultToString(const QList<huxLdapEntry> &entries);

private:
    Q_DISABLE_COPY(huxLdap)
    Q_DECLARE_PRIVATE(huxLdap)
    QScopedPointer<huxLdapPrivate> d_ptr;
};
