// https on Qt Network: the server's certificate is checked.
#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "backends/linux/boottime_clock.h"
#include "backends/linux/iconv_codec.h"
#include "backends/qt_network/qt_http.h"
#include "net/time_service.h"
#include "tests/net/loopback_server.h"

namespace xiaoshi {
namespace {

// The program's own elapsed clock.
const BoottimeClock elapsedClock;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};

// A certificate for 127.0.0.1 that signs itself: valid in form, trusted by nobody.
std::unique_ptr<X509, CertFree> selfSigned(EVP_PKEY* key) {
  std::unique_ptr<X509, CertFree> cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_sign(cert.get(), key, EVP_sha256());
  return cert;
}

// An https time service on 127.0.0.1 with a certificate of its own; /moved sends the
// client on to a plain http address.
class HttpsService {
public:
  HttpsService()
      : m_key(EVP_EC_gen("P-256")), m_cert(selfSigned(m_key.get())),
        m_server(m_cert.get(), m_key.get()) {
    m_server.set_tcp_nodelay(true);
    m_server.Get(R"(/time/(date|time)\.asp)",
                 [](const httplib::Request& request, httplib::Response& response) {
                   response.set_content(
                       request.path == "/time/date.asp" ? "2026-12-18" : "08:30:05", "text/plain");
                 });
    m_server.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(m_movedTo);
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpsService() {
    m_server.stop();
    m_thread.join();
  }
  HttpsService(const HttpsService&) = delete;
  HttpsService& operator=(const HttpsService&) = delete;

  std::string base() const { return "https://127.0.0.1:" + std::to_string(m_port); }
  int port() const { return m_port; }
  void moveTo(std::string to) { m_movedTo = std::move(to); }
  // The certificate as Qt reads it.
  QSslCertificate certificate() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), m_cert.get());
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QSslCertificate(QByteArray(data, static_cast<qsizetype>(length)));
  }

private:
  std::unique_ptr<EVP_PKEY, KeyFree> m_key;
  std::unique_ptr<X509, CertFree> m_cert;
  httplib::SSLServer m_server;
  std::string m_movedTo;
  int m_port = 0;
  std::thread m_thread;
};

// Trusts one more certificate for the length of a test, as a system store would.
class TrustedWhileAlive {
public:
  explicit TrustedWhileAlive(const QSslCertificate& certificate)
      : m_before(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = m_before;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  ~TrustedWhileAlive() { QSslConfiguration::setDefaultConfiguration(m_before); }
  TrustedWhileAlive(const TrustedWhileAlive&) = delete;
  TrustedWhileAlive& operator=(const TrustedWhileAlive&) = delete;

private:
  QSslConfiguration m_before;
};

TEST(GetNetTimeHttps, UntrustedCertificateGivesEmpty) {
  HttpsService service;

  // The server itself answers to a client that does not check it...
  httplib::SSLClient unchecked("127.0.0.1", service.port());
  unchecked.enable_server_certificate_verification(false);
  auto answer = unchecked.Get("/time/date.asp");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "2026-12-18");
  unchecked.stop();

  // ...and the program, which checks, gets nothing from it.
  qt_network::QtHttp http(elapsedClock);
  IconvCodec codec;
  EXPECT_EQ(GetNetTime(3, http, codec, service.base()), "");
}

// The same server once its certificate is trusted: the refusal above was the check's.
TEST(GetNetTimeHttps, TrustedCertificateGivesTheTime) {
  HttpsService service;
  const TrustedWhileAlive trusted(service.certificate());
  qt_network::QtHttp http(elapsedClock);
  IconvCodec codec;
  EXPECT_EQ(GetNetTime(3, http, codec, service.base()), "2026-12-18 08:30:05");
}

// A redirect from https to plain http is followed, as any redirect between web addresses is.
TEST(GetNetTimeHttps, RedirectToPlainHttpIsFollowed) {
  test::LoopbackServer plain;
  plain.answer("/time/date.asp", test::ok("2026-12-18"));
  HttpsService service;
  service.moveTo(plain.base() + "/time/date.asp");
  const TrustedWhileAlive trusted(service.certificate());
  qt_network::QtHttp http(elapsedClock);
  auto session = http.session();
  ASSERT_TRUE(session.ok()) << session.error().message;
  auto answer = (*session)->get(service.base() + "/moved");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), "2026-12-18");
  EXPECT_EQ(plain.seenTargets(), std::vector<std::string>{"/time/date.asp"});
}

} // namespace
} // namespace xiaoshi
