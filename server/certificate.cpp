/*
 * Generates a P-256 key and a self-signed X.509 v3 certificate for local addresses with OpenSSL,
 * then writes both as PEM files. OpenSSL objects are held by unique_ptr wrappers, so they are
 * freed on every path, including the throws from check. The certificate gets its serial, validity,
 * key, name and extensions before it is signed, and the key file is written before the certificate
 * file.
 */
#include "certificate.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace karvo::server {

namespace {

// Lets unique_ptr release an OpenSSL object through its own free function.
template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Turns an OpenSSL failure return into std::runtime_error naming the step.
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, which the "hash" key identifier needs.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext keeps its own copy, so the local extension is freed whether or not the add
    // succeeded.
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    check(ok == 1, "add extension");
}

// The key is written unencrypted (no cipher). data points into the BIO's memory, so it is copied
// into the QByteArray before the BIO is freed.
QByteArray toPem(bool key, EVP_PKEY *pkey, X509 *cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    check(bio != nullptr, "bio");
    if (key)
        check(PEM_write_bio_PrivateKey(bio.get(), pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "write key");
    else
        check(PEM_write_bio_X509(bio.get(), cert) == 1, "write certificate");
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(len));
}

void writeFile(const QString &path, const QByteArray &data, bool secret)
{
    QFile f(path);
    // Create with owner-only permissions before any byte of the key is written.
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "open output file");
    if (secret)
        check(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner), "chmod key");
    check(f.write(data) == data.size(), "write output file");
}

} // namespace

void generateSelfSignedCertificate(const QString &certPath, const QString &keyPath,
                                   const QDateTime &now)
{
    PKey pkey(EVP_EC_gen("P-256"));
    check(pkey != nullptr, "key");

    Cert cert(X509_new());
    check(cert != nullptr, "x509");
    // Version numbers are zero-based: 2 marks an X.509 v3 certificate, which extensions require.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the 16-byte serial positive as a DER integer.
    serial[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    check(bn != nullptr, "serial bn");
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    time_t start = time_t(now.toSecsSinceEpoch());
    // notBefore is one hour (-3600 s) before now, and notAfter is 825 days after it.
    check(X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, -3600, &start) != nullptr,
          "not before");
    check(X509_time_adj_ex(X509_getm_notAfter(cert.get()), 825, 0, &start) != nullptr, "not after");
    check(X509_set_pubkey(cert.get(), pkey.get()) == 1, "pubkey");

    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Karvo server"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-signed.
    check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");

    // A self-signed trust anchor that also serves as the server certificate.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");

    // Signing comes last because the signature covers every field and extension set above.
    check(X509_sign(cert.get(), pkey.get(), EVP_sha256()) > 0, "sign");

    writeFile(keyPath, toPem(true, pkey.get(), nullptr), true);
    writeFile(certPath, toPem(false, nullptr, cert.get()), false);
}

} // namespace karvo::server
