#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QString>

class QSslCertificate;

/*!
 * The SHA-256 fingerprint of a certificate: the digest of its DER form.
 *
 * Its text form is the one administrators compare by eye and the one
 * OpenSSL prints (openssl x509 -fingerprint -sha256): 32 pairs of upper-case
 * hexadecimal digits joined by colons.
 */
class TELVORACORE_EXPORT huxTlsFingerprint
{
public:
    static constexpr int SizeInBytes = 32;

    static QByteArray of(const QSslCertificate &certificate);

    //! "AB:CD:..."; empty for anything but a digest of SizeInBytes.
    static QString toText(const QByteArray &fingerprint);

    /*!
     * The digest a text stands for: 64 hexadecimal digits in either case,
     * with or without colons between the pairs, after an optional "SHA256:"
     * (or "sha256/", as some tools print it). Empty for anything else.
     */
    static QByteArray fromText(const QString &text);

private:
    huxTlsFingerprint() = delete;
};
