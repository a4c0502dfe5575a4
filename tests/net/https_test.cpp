// https through the libcurl request: the server's certificate is checked.
#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "net/time_service.h"
#include "platform/curl/curl_http.h"
#include "platform/linux/iconv_codec.h"

namespace xiaoshi {
namespace {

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

TEST(GetNetTimeHttps, UntrustedCertificateGivesEmpty) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  ASSERT_TRUE(key);
  auto cert = selfSigned(key.get());
  httplib::SSLServer server(cert.get(), key.get());
  ASSERT_TRUE(server.is_valid());
  server.set_tcp_nodelay(true);
  server.Get(R"(/time/(date|time)\.asp)",
             [](const httplib::Request& request, httplib::Response& response) {
               response.set_content(request.path == "/time/date.asp" ? "2026-12-18" : "08:30:05",
                                    "text/plain");
             });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // The server itself answers to a client that does not check it...
  httplib::SSLClient unchecked("127.0.0.1", port);
  unchecked.enable_server_certificate_verification(false);
  auto answer = unchecked.Get("/time/date.asp");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "2026-12-18");
  unchecked.stop();

  // ...and the program, which checks, gets nothing from it.
  CurlHttpFactory http;
  IconvCodec codec;
  EXPECT_EQ(GetNetTime(3, http, codec, "https://127.0.0.1:" + std::to_string(port)), "");

  server.stop();
  thread.join();
}

} // namespace
} // namespace xiaoshi
