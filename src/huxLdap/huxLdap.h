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
//
// Sessions run over TLS unless the caller allows plain LDAP: ldaps, or
// StartTLS on the plain port. The directory's certificate and host name are
// checked on every TLS session whatever ldap.conf or the LDAPTLS_*
// environment says, against caCertificateFile() or, when that is empty, the
// system's trusted CAs. The host may be a URL, whose scheme decides: ldaps://
// is ldaps, ldap:// is StartTLS (or plain, when Plain is asked for and
// allowed), ldapi:// is the local socket, which needs no TLS.
class HUXLDAP_EXPORT huxLdap
{
public:
    enum Transport {
        Ldaps, // TLS from the first byte; port 636 by default
        StartTls, // StartTLS on the plain port (389 by default); refused when the server cannot
        Plain, // no TLS at all: only when allowPlainConnection() is set
    };

    // Why the last initialize or search failed; errorString() tells it as a
    // phrase, never with a password in it.
    enum Error {
        NoError,
        PlainConnectionNotAllowed, // plain LDAP asked for or left, and not allowed
        DirectoryUnreachable, // no session, no connection, no answer in time, no TLS handshake
        CertificateNotTrusted, // the TLS handshake completes only when the certificate is not
                               // checked
        StartTlsRefused, // the server refused StartTLS, and plain LDAP is not allowed
        CertificateCheckUnavailable, // the CA file cannot be used
        InvalidCredentials, // wrong DN or password, an empty password, a text holding a NUL
        BindRefused, // the server refused the bind for another reason
        NotInitialized, // a search without a session
        SearchFailed,
    };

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

    // useSsl: ldaps when true, StartTLS when false (for a host without a scheme).
    bool initialize(const QString &host, const QString &bindDn, const QString &password,
                    int port = -1, bool useSsl = false);
    // port: negative for the transport's default; ignored when the host is a URL.
    bool initialize(const QString &host, const QString &bindDn, const QString &password, int port,
                    Transport transport);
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
    // The PEM file of the CAs a directory's certificate must come from; empty
    // (the default): the system's trusted CAs. Used by the next initialize.
    QString caCertificateFile() const;
    void setCaCertificateFile(const QString &fileName);
    // Whether the next initialize may bind without TLS: with Plain, or when the
    // server refuses StartTLS. Off by default.
    bool allowPlainConnection() const;
    void setAllowPlainConnection(bool allow);

    Error error() const;
    // "the directory's certificate is not trusted: <detail>", "the directory
    // cannot be reached: <detail>" ...; empty after a call that succeeded.
    // The text up to the first ": " is the short form.
    QString errorString() const;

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
