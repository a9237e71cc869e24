/*
 * Sets up an OpenSSL client context that checks the broker's certificate against a CA and the
 * URL's host, and puts a failed check into words a user can act on. Make loads the CA and the
 * optional client certificate and key, then registers Verify, which finds its MqttTls again
 * through the context's app data. Verify keeps the first failure in `distrust`; TakeDistrust hands
 * it over and empties it, so the next handshake can record its own.
 */
#include "log/mqtt/mqtt_tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <vector>

#include "cmdline/number_value.h"
#include "platform/program_file.h"

namespace {

// One deleter for the OpenSSL types used here; the overload is chosen by the pointer's type.
// Another type needs its own line before Owned can hold it.
struct Freer {
  void operator()(BIO* bio) const { BIO_free(bio); }
  void operator()(X509* cert) const { X509_free(cert); }
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};
template <typename T>
using Owned = std::unique_ptr<T, Freer>;

// A key under a passphrase is refused rather than asked for: a gateway
// runs with no one at its terminal.
int NoPassphrase(char*, int, int, void*) { return 0; }

// The text of the file, with `what` and the system's reason in `error`.
bool TextOf(const std::string& path, const std::string& what, std::string& text,
            std::string& error) {
  std::string why;
  if (ReadWholeFile(path, kMqttTlsFileLimit, text, why) == FileRead::kRead) return true;
  error = what + " cannot be read: " + why;
  return false;
}

Owned<BIO> Reader(const std::string& text) {
  // OpenSSL reads the text in place without copying it, so `text` must outlive the BIO. The size
  // fits an int, as TextOf reads no more than kMqttTlsFileLimit, 4 MiB.
  return Owned<BIO>(BIO_new_mem_buf(text.data(), int(text.size())));
}

// Every certificate of a PEM text, in order.
std::vector<Owned<X509>> Certificates(const std::string& text) {
  std::vector<Owned<X509>> found;
  const Owned<BIO> bio = Reader(text);
  // PEM blocks of other kinds are skipped, so a file that also holds a key will do. A damaged
  // certificate ends the loop just as the end of the text does, and those before it are kept.
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr))
    found.emplace_back(cert);
  // The end of the text leaves "no start line" behind.
  ERR_clear_error();
  return found;
}

std::string NoPem(const std::string& what, const char* holds) {
  return what + " holds no " + holds + " in PEM form (-----BEGIN ...-----)";
}

bool LoadCa(SSL_CTX* context, const std::string& path, std::string& error) {
  // Only an empty path means the system's store; a named CA file takes its place and is not added
  // to it.
  if (path.empty()) {
    // Without one the check finds no CA, and says so at the handshake.
    SSL_CTX_set_default_verify_paths(context);
    return true;
  }
  const std::string what = "the CA file " + Quoted(path);
  std::string text;
  if (!TextOf(path, what, text, error)) return false;
  const std::vector<Owned<X509>> cas = Certificates(text);
  if (cas.empty()) {
    error = NoPem(what, "certificate");
    return false;
  }
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  // The store takes its own reference to each certificate, so the vector may free its own
  // afterwards.
  for (const Owned<X509>& ca : cas)
    X509_STORE_add_cert(store, ca.get());
  return true;
}

// The certificate and the chain after it, then its key, which must be
// the certificate's.
bool LoadIdentity(SSL_CTX* context, const std::string& certPath, const std::string& keyPath,
                  std::string& error) {
  const std::string certWhat = "the certificate file " + Quoted(certPath);
  const std::string keyWhat = "the key file " + Quoted(keyPath);
  std::string certText, keyText;
  if (!TextOf(certPath, certWhat, certText, error) || !TextOf(keyPath, keyWhat, keyText, error))
    return false;
  std::vector<Owned<X509>> chain = Certificates(certText);
  if (chain.empty()) {
    error = NoPem(certWhat, "certificate");
    return false;
  }
  const Owned<BIO> keyBio = Reader(keyText);
  // Gives null for a text without a key and for a key under a passphrase alike, which is why the
  // message below names both conditions.
  const Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, NoPassphrase, nullptr));
  // OpenSSL's error queue belongs to the thread, and an entry left in it could be taken for the
  // fault of a later TLS call.
  ERR_clear_error();
  if (!key) {
    error = NoPem(keyWhat, "private key without a passphrase");
    return false;
  }
  // The certificate goes first: chain certificates are added to the context's current certificate,
  // and the key is compared with it. `taken` stops the later steps after the first failure.
  bool taken = SSL_CTX_use_certificate(context, chain[0].get()) == 1;
  // add0 takes over the certificate without counting a new reference, hence release(). The calls
  // for the first certificate and the key count their own, so those two stay owned here.
  for (size_t i = 1; taken && i < chain.size(); ++i)
    taken = SSL_CTX_add0_chain_cert(context, chain[i].release()) == 1;
  // OpenSSL refuses a key of the certificate's type that is not its own
  // at once, and one of another type only at the check.
  taken = taken && SSL_CTX_use_PrivateKey(context, key.get()) == 1 &&
          SSL_CTX_check_private_key(context) == 1;
  ERR_clear_error();
  if (!taken)
    error = certWhat + " and " + keyWhat + " do not match: the key is not the certificate's";
  return taken;
}

// Writes the name in RFC 2253 form, the most specific part first, as in CN=Plant CA,O=Plant.
std::string NameText(const X509_NAME* name) {
  const Owned<BIO> bio(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
  char* data = nullptr;
  // The bytes belong to the BIO and have no terminating zero, so they are copied by length before
  // the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, size_t(size));
}

std::string TimeText(const ASN1_TIME* time) {
  std::tm tm = {};
  // Stays as it is when OpenSSL cannot read the time. A formatted time such as 2031-05-01 12:00
  // UTC takes 20 characters and fits.
  char text[32] = "an unreadable time";
  if (ASN1_TIME_to_tm(time, &tm) == 1) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
  return text;
}

// The hosts a certificate is for: its DNS names and addresses, else its
// common name.
std::string HostsOf(X509* cert) {
  std::string hosts;
  const auto add = [&hosts](const std::string& host) {
    hosts += (hosts.empty() ? "" : ", ") + host;
  };
  const Owned<GENERAL_NAMES> names(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  // `names` is null for a certificate without alternative names, and the loop is then skipped.
  // Entries of other types, such as e-mail addresses, are passed over.
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    if (name->type == GEN_DNS) {
      const ASN1_IA5STRING* dns = name->d.dNSName;
      add(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                      size_t(ASN1_STRING_length(dns))));
    } else if (name->type == GEN_IPADD) {
      const ASN1_OCTET_STRING* ip = name->d.iPAddress;
      // An address is stored as raw bytes, 4 for IPv4 and 16 for IPv6: 10, 0, 0, 5 becomes
      // 10.0.0.5. Any other length is left out below.
      const int family = ASN1_STRING_length(ip) == 4 ? AF_INET : AF_INET6;
      char text[INET6_ADDRSTRLEN] = "";
      if (ASN1_STRING_length(ip) == 4 || ASN1_STRING_length(ip) == 16)
        if (inet_ntop(family, ASN1_STRING_get0_data(ip), text, sizeof text)) add(text);
    }
  }
  // Gives the whole subject, as in CN=broker.plant,O=Plant, and not just the name within it.
  if (hosts.empty()) hosts = NameText(X509_get_subject_name(cert));
  return hosts.empty() ? "no host" : hosts;
}

// The checks of the broker's certificate that a user can mend, each by
// what OpenSSL calls it.
enum class Fault { kHost, kCa, kExpired, kNotYet };
// Several codes share one fault, because OpenSSL tells apart cases that have the same remedy. A
// code that is not listed here is told in OpenSSL's own words by Verify.
constexpr struct {
  int code;
  Fault fault;
} kFaults[] = {
    {X509_V_ERR_HOSTNAME_MISMATCH, Fault::kHost},
    {X509_V_ERR_IP_ADDRESS_MISMATCH, Fault::kHost},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, Fault::kCa},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, Fault::kCa},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, Fault::kCa},
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, Fault::kCa},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, Fault::kCa},
    {X509_V_ERR_CERT_HAS_EXPIRED, Fault::kExpired},
    {X509_V_ERR_CERT_NOT_YET_VALID, Fault::kNotYet},
};

}  // namespace

// Returns null with `error` set when the context cannot be made or a file is not usable. No
// connection is made here; the broker's certificate is judged later, in Verify.
std::unique_ptr<MqttTls> MqttTls::Make(const MqttSettings& settings, std::string& error) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    error = std::string("TLS cannot be set up: ") + ERR_reason_error_string(ERR_get_error());
    return nullptr;
  }
  // From here on the object owns the context, so the early returns below free it through the
  // destructor.
  std::unique_ptr<MqttTls> tls(new MqttTls(context, settings.ca.empty()
                                                        ? "the system's CA store"
                                                        : "the CA file " + Quoted(settings.ca)));
  tls->host = settings.url.host;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_default_passwd_cb(context, NoPassphrase);
  if (!LoadCa(context, settings.ca, error)) return nullptr;
  if (!settings.cert.empty() && !LoadIdentity(context, settings.cert, settings.key, error))
    return nullptr;
  // The broker must be the URL's host, by name or by address.
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
  // Refuses a wildcard within a label, such as br*.plant, while *.plant still matches
  // broker.plant.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // Accepts only the text of an IP address; any other host fails here and is set as a DNS name
  // instead. An address is compared with the certificate's address entries, not with its names.
  // The failed try can leave an error behind, which is cleared next.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, tls->host.c_str()) != 1)
    X509_VERIFY_PARAM_set1_host(param, tls->host.c_str(), 0);
  ERR_clear_error();
  // A plain pointer, which stays valid when the unique_ptr is moved, since the object itself does
  // not move.
  SSL_CTX_set_app_data(context, tls.get());
  // With SSL_VERIFY_PEER a client ends the handshake as soon as Verify returns 0.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, Verify);
  return tls;
}

MqttTls::~MqttTls() { SSL_CTX_free(context); }

std::string MqttTls::TakeDistrust() {
  std::string taken;
  // The swap leaves `distrust` empty, which Verify needs before it records another failure.
  taken.swap(distrust);
  return taken;
}

// OpenSSL calls this during the handshake, with `ok` 0 when a check failed. A failure stays a
// failure: the code below only words the reason and returns 0.
int MqttTls::Verify(int ok, X509_STORE_CTX* store) {
  if (ok == 1) return 1;
  const SSL* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* tls = static_cast<MqttTls*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  // The first failure is the one told; a later one does not overwrite it.
  if (tls == nullptr || !tls->distrust.empty()) return 0;
  const int code = X509_STORE_CTX_get_error(store);
  X509* cert = X509_STORE_CTX_get_current_cert(store);
  // Depth 0 is the broker's own certificate, and greater depths are the CAs above it. An expired
  // CA is thus not mistaken for an expired broker certificate.
  const std::string whose =
      X509_STORE_CTX_get_error_depth(store) == 0 || cert == nullptr
          ? std::string("its certificate")
          : "the certificate of its CA " + Quoted(NameText(X509_get_subject_name(cert)));
  std::string& why = tls->distrust;
  // The general wording, which stands unless the table knows the code.
  why = whose + " fails the check: " + X509_verify_cert_error_string(code);
  for (const auto& known : kFaults) {
    // The sentences below read the certificate, so without one the general wording is kept.
    if (known.code != code || cert == nullptr) continue;
    switch (known.fault) {
      case Fault::kHost:
        why = "its certificate is not for " + tls->host + " but for " + HostsOf(cert);
        break;
      case Fault::kCa:
        // Whether the chain ends at the CA or lacks it, at any depth.
        why = "its certificate comes from the CA " + Quoted(NameText(X509_get_issuer_name(cert))) +
              ", which is not in " + tls->caText;
        break;
      case Fault::kExpired:
        why = whose + " expired on " + TimeText(X509_get0_notAfter(cert));
        break;
      case Fault::kNotYet:
        why = whose + " is valid only from " + TimeText(X509_get0_notBefore(cert));
        break;
    }
  }
  return 0;
}
