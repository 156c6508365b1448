/*
 * Builds a small chain of trust in memory with OpenSSL: a self-signed authority, then a server
 * certificate signed with the authority's key. Keys makes both pairs at construction and owns
 * them; the public methods export the authority's certificate for a client to trust, or start an
 * https server on the server's pair. OpenSSL failures that Check tests become std::runtime_error.
 */
#include "foundation/testsupport/TestCertificates.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace fdn {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "no key");
  return key;
}

// Needs the certificate's public key already set, since "hash" is computed from it, and the
// issuer's own key identifier in place, since "keyid:always" copies that.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr, "bad extension");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// issuer == nullptr: self-signed.
CertPtr NewCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                       EVP_PKEY* issuerKey) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "no certificate");
  X509* c = cert.get();
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Both offsets are seconds from now, so the certificate spans 25 hours: one back, 24 ahead.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // A self-signed certificate names itself as issuer, so its subject must be filled in before this
  // point.
  X509* signer = issuer ? issuer : c;
  X509_set_issuer_name(c, X509_get_subject_name(signer));
  if (issuer) {
    AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(c, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
    AddExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
  } else {
    AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(c, signer, NID_subject_key_identifier, "hash");
  }
  // Signing comes last because the signature covers every field and extension set above.
  Check(X509_sign(c, issuer ? issuerKey : key, EVP_sha256()) > 0, "signing failed");
  return cert;
}

}  // namespace

// Members are initialised in declaration order, and each certificate uses the keys above it;
// moving one up would read a pointer not yet made.
struct TestCertificates::Keys {
  KeyPtr authorityKey = NewKey();
  CertPtr authority =
      NewCertificate(authorityKey.get(), "fieldapp test authority", 1, nullptr, nullptr);
  KeyPtr serverKey = NewKey();
  CertPtr server =
      NewCertificate(serverKey.get(), "127.0.0.1", 2, authority.get(), authorityKey.get());
};

TestCertificates::TestCertificates() : keys_(std::make_unique<Keys>()) {}

TestCertificates::~TestCertificates() = default;

std::string TestCertificates::AuthorityPem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  Check(bio && PEM_write_bio_X509(bio.get(), keys_->authority.get()) == 1, "no PEM");
  char* data = nullptr;
  long length = BIO_get_mem_data(bio.get(), &data);
  // A memory BIO's data has no terminating zero, so the length is passed; the copy outlives the
  // BIO.
  return std::string(data, static_cast<size_t>(length));
}

void TestCertificates::WriteAuthorityFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << AuthorityPem();
  // Flushing here brings out a failed write, which the stream's destructor would swallow.
  if (!out.flush()) throw std::runtime_error("test certificates: cannot write " + path);
}

std::unique_ptr<httplib::Server> TestCertificates::NewServer() const {
  auto server = std::make_unique<httplib::SSLServer>(keys_->server.get(), keys_->serverKey.get());
  Check(server->is_valid(), "the https server did not take the certificate");
  return server;
}

long TestCertificates::CompletedHandshakes(const httplib::Server& server) {
  const auto* secure = dynamic_cast<const httplib::SSLServer*>(&server);
  if (!secure) return 0;
  SSL_CTX* context = secure->ssl_context();
  return SSL_CTX_sess_accept_good(context);
}

}  // namespace fdn
