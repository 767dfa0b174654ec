#pragma once

#include <QString>
#include <QStringList>

namespace testSupport {

/*!
 * A certificate authority of a test's own, made with the openssl command
 * line in a folder the caller gives (one nobody else may write, such as a
 * QTemporaryDir): its key "ca.key" and certificate "ca.crt", and server
 * certificates it signs, "<name>.crt" with the key "<name>.key". Keys are
 * EC P-256 and readable by their owner only (0600); certificates last two
 * days.
 */
class testCertificateAuthority
{
public:
    explicit testCertificateAuthority(const QString &folder);

    //! Makes the CA's key and its self-signed certificate; false, with error(), when that failed.
    bool create();
    /*!
     * Makes a key and a certificate signed by the CA for a TLS server known
     * by hostNames: DNS names and IP addresses, the first also the subject's
     * common name. False, with error(), when that failed.
     */
    bool issueServerCertificate(const QString &name, const QStringList &hostNames);

    QString caCertificateFile() const;
    QString certificateFile(const QString &name) const;
    QString keyFile(const QString &name) const;
    QString error() const { return m_error; }

private:
    bool openssl(const QStringList &arguments);
    bool makeKeyPrivate(const QString &keyFile);
    QString path(const QString &fileName) const;

    QString m_folder;
    QString m_error;
};

} // namespace testSupport
