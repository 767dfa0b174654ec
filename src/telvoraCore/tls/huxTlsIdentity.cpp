#include "huxTlsIdentity.h"

#include "huxFileSystemHelper.h"
#include "huxPrivateFile.h"
#include "huxTlsFingerprint.h"

#include <QFile>
#include <QHostAddress>
#include <QSharedData>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <memory>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

class huxTlsIdentityData : public QSharedData
{
public:
    QList<QSslCertificate> chain;
    QSslKey key;
};

namespace {

// far above any real PEM key, small enough to refuse a wrong file at once
constexpr int MaxKeyFileBytes = 64 * 1024;
constexpr int ValidityDays = 3650;

struct OpenSslDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(X509 *certificate) const { X509_free(certificate); }
    void operator()(BIO *bio) const { BIO_free(bio); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
    void operator()(GENERAL_NAMES *names) const { GENERAL_NAMES_free(names); }
    void operator()(ASN1_INTEGER *number) const { ASN1_INTEGER_free(number); }
};
template <typename T>
using OpenSslPointer = std::unique_ptr<T, OpenSslDeleter>;

QByteArray bioContents(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, int(size)) : QByteArray();
}

// Whether the PEM key is the one the certificate's public key goes with.
bool keyMatchesCertificate(const QByteArray &keyPem, const QSslCertificate &certificate)
{
    const QByteArray certificatePem = certificate.toPem();
    OpenSslPointer<BIO> keyBio(BIO_new_mem_buf(keyPem.constData(), keyPem.size()));
    OpenSslPointer<BIO> certificateBio(
        BIO_new_mem_buf(certificatePem.constData(), certificatePem.size()));
    if (!keyBio || !certificateBio)
        return false;
    OpenSslPointer<EVP_PKEY> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    OpenSslPointer<X509> x509(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    return key && x509 && X509_check_private_key(x509.get(), key.get()) == 1;
}

QSslKey keyFromPem(const QByteArray &pem)
{
    for (const QSsl::KeyAlgorithm algorithm : { QSsl::Ec, QSsl::Rsa, QSsl::Dsa }) {
        const QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

OpenSslPointer<EVP_PKEY> newP256Key()
{
    OpenSslPointer<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    EVP_PKEY *key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1
        || EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), NID_X9_62_prime256v1) != 1
        || EVP_PKEY_keygen(context.get(), &key) != 1)
        return nullptr;
    return OpenSslPointer<EVP_PKEY>(key);
}

bool addAlternativeNames(X509 *certificate, const QStringList &names)
{
    OpenSslPointer<GENERAL_NAMES> list(GENERAL_NAMES_new());
    for (const QString &name : names) {
        GENERAL_NAME *entry = GENERAL_NAME_new();
        const QHostAddress address(name);
        if (!address.isNull()) {
            QByteArray raw;
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                const quint32 ip = address.toIPv4Address();
                raw = QByteArray(4, '\0');
                for (int i = 0; i < 4; ++i)
                    raw[i] = char((ip >> (24 - 8 * i)) & 0xff);
            } else {
                const Q_IPV6ADDR ip = address.toIPv6Address();
                raw = QByteArray(reinterpret_cast<const char *>(ip.c), 16);
            }
            ASN1_OCTET_STRING *octets = ASN1_OCTET_STRING_new();
            ASN1_OCTET_STRING_set(octets, reinterpret_cast<const unsigned char *>(raw.constData()),
                                  raw.size());
            GENERAL_NAME_set0_value(entry, GEN_IPADD, octets);
        } else {
            const QByteArray ascii = QUrl::toAce(name);
            ASN1_IA5STRING *text = ASN1_IA5STRING_new();
            ASN1_STRING_set(text, ascii.constData(), ascii.size());
            GENERAL_NAME_set0_value(entry, GEN_DNS, text);
        }
        sk_GENERAL_NAME_push(list.get(), entry);
    }
    return X509_add1_ext_i2d(certificate, NID_subject_alt_name, list.get(), 0, 0) == 1;
}

OpenSslPointer<X509> newSelfSignedCertificate(EVP_PKEY *key, const QString &commonName,
                                              const QStringList &alternativeNames)
{
    OpenSslPointer<X509> certificate(X509_new());
    if (!certificate)
        return nullptr;
    // a random serial, so that two certificates made for one name differ
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    serial[0] &= 0x7f; // a positive number
    OpenSslPointer<ASN1_INTEGER> serialNumber(ASN1_INTEGER_new());
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = number && BN_to_ASN1_INTEGER(number, serialNumber.get())
        && X509_set_serialNumber(certificate.get(), serialNumber.get()) == 1;
    BN_free(number);
    if (!serialSet || X509_set_version(certificate.get(), 2) != 1)
        return nullptr;

    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(ValidityDays) * 24 * 60 * 60);
    if (X509_set_pubkey(certificate.get(), key) != 1)
        return nullptr;

    X509_NAME *name = X509_get_subject_name(certificate.get());
    const QByteArray cn = commonName.left(64).toUtf8();
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(cn.constData()),
                                   cn.size(), -1, 0)
            != 1
        || X509_set_issuer_name(certificate.get(), name) != 1)
        return nullptr;

    QStringList names { commonName };
    for (const QString &other : alternativeNames) {
        if (!other.isEmpty() && !names.contains(other, Qt::CaseInsensitive))
            names.append(other);
    }
    if (!addAlternativeNames(certificate.get(), names))
        return nullptr;
    if (X509_sign(certificate.get(), key, EVP_sha256()) == 0)
        return nullptr;
    return certificate;
}

bool writeNewFile(const QString &path, const QByteArray &contents, QString *error)
{
    QFile file;
    if (!huxFileSystemHelper::createPrivateFile(path, &file)) {
        *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    const bool written = file.write(contents) == contents.size();
    const bool flushed = written && file.flush();
    file.close();
    if (!flushed || file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace

huxTlsIdentity::huxTlsIdentity()
    : d(new huxTlsIdentityData)
{ }

huxTlsIdentity::huxTlsIdentity(const huxTlsIdentity &other) = default;
huxTlsIdentity &huxTlsIdentity::operator=(const huxTlsIdentity &other) = default;
huxTlsIdentity::~huxTlsIdentity() = default;

huxTlsIdentity huxTlsIdentity::fromFiles(const QString &certificatePath, const QString &keyPath,
                                         QString *error)
{
    bool read = false;
    const QByteArray certificatePem = huxFileSystemHelper::readFile(certificatePath, &read);
    const QList<QSslCertificate> chain = read
        ? QSslCertificate::fromData(certificatePem, QSsl::Pem)
        : QList<QSslCertificate>();
    if (chain.isEmpty() || chain.first().isNull()) {
        *error = QStringLiteral("The TLS certificate %1 cannot be read as PEM").arg(certificatePath);
        return huxTlsIdentity();
    }
    QString why;
    const QByteArray keyPem = huxPrivateFile::read(keyPath, MaxKeyFileBytes, &why);
    if (keyPem.isNull()) {
        *error = QStringLiteral("The TLS key is refused: %1").arg(why);
        return huxTlsIdentity();
    }
    const QSslKey key = keyFromPem(keyPem);
    if (key.isNull()) {
        *error = QStringLiteral("The TLS key %1 is no private key in PEM "
                                "(an encrypted key needs its password removed)")
                     .arg(keyPath);
        return huxTlsIdentity();
    }
    if (!keyMatchesCertificate(keyPem, chain.first())) {
        *error = QStringLiteral("The TLS key %1 does not belong to the certificate %2")
                     .arg(keyPath, certificatePath);
        return huxTlsIdentity();
    }
    huxTlsIdentity identity;
    identity.d->chain = chain;
    identity.d->key = key;
    return identity;
}

bool huxTlsIdentity::createSelfSigned(const QString &certificatePath, const QString &keyPath,
                                      const QString &commonName,
                                      const QStringList &alternativeNames, QString *error)
{
    const OpenSslPointer<EVP_PKEY> key = newP256Key();
    const OpenSslPointer<X509> certificate
        = key ? newSelfSignedCertificate(key.get(), commonName, alternativeNames) : nullptr;
    if (!certificate) {
        *error = QStringLiteral("OpenSSL could not make a self-signed certificate");
        return false;
    }
    OpenSslPointer<BIO> keyBio(BIO_new(BIO_s_mem()));
    OpenSslPointer<BIO> certificateBio(BIO_new(BIO_s_mem()));
    if (!keyBio || !certificateBio
        || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
            != 1
        || PEM_write_bio_X509(certificateBio.get(), certificate.get()) != 1) {
        *error = QStringLiteral("OpenSSL could not write the certificate or its key as PEM");
        return false;
    }
    QString why;
    bool ok = true;
    if (!writeNewFile(keyPath, bioContents(keyBio.get()), &why))
        ok = false;
    else if (!writeNewFile(certificatePath, bioContents(certificateBio.get()), &why)) {
        // a key without its certificate would block the next try
        QFile::remove(keyPath);
        ok = false;
    }
    if (!ok) {
        *error = QStringLiteral("The self-signed certificate was not saved: %1").arg(why);
        return false;
    }
    return true;
}

bool huxTlsIdentity::isNull() const
{
    return d->chain.isEmpty() || d->key.isNull();
}

QSslCertificate huxTlsIdentity::certificate() const
{
    return d->chain.value(0);
}

QList<QSslCertificate> huxTlsIdentity::certificateChain() const
{
    return d->chain;
}

QSslKey huxTlsIdentity::privateKey() const
{
    return d->key;
}

QByteArray huxTlsIdentity::fingerprint() const
{
    return huxTlsFingerprint::of(certificate());
}

QSslConfiguration huxTlsIdentity::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setLocalCertificateChain(d->chain);
    configuration.setPrivateKey(d->key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
