// GetNetTime mode 3 over loopback, and what libcurl alone takes for the same two requests.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/time_service.h"
#include "platform/curl/curl_http.h"
#include "platform/linux/iconv_codec.h"
#include "tests/net/loopback_server.h"

namespace {

using xiaoshi::test::LoopbackServer;

// One server for every benchmark, answering as the time service does.
LoopbackServer& service() {
  static LoopbackServer* instance = [] {
    auto* server = new LoopbackServer;
    server->answer("/time/date.asp", xiaoshi::test::ok("2026-12-18"));
    server->answer("/time/time.asp", xiaoshi::test::ok("08:30:05"));
    return server;
  }();
  return *instance;
}

void BM_GetNetTimeBoth(benchmark::State& state) {
  const std::string base = service().base();
  xiaoshi::CurlHttpFactory http;
  xiaoshi::IconvCodec codec;
  for (auto _ : state) {
    std::string text = xiaoshi::GetNetTime(3, http, codec, base);
    if (text != "2026-12-18 08:30:05") {
      state.SkipWithError("wrong answer");
      break;
    }
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_GetNetTimeBoth)->UseRealTime();

std::size_t keep(char* data, std::size_t size, std::size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

// The floor: a fresh easy handle per call, two GETs on it, no checks beyond the transfer.
void BM_TwoCurlGetsOneHandle(benchmark::State& state) {
  const std::string date = service().base() + "/time/date.asp";
  const std::string time = service().base() + "/time/time.asp";
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_URL, date.c_str());
    const CURLcode first = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_URL, time.c_str());
    const CURLcode second = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (first != CURLE_OK || second != CURLE_OK) {
      state.SkipWithError("transfer failed");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
  curl_global_cleanup();
}
BENCHMARK(BM_TwoCurlGetsOneHandle)->UseRealTime();

// Decoding one answer, for scale.
void BM_DecodeGbkDate(benchmark::State& state) {
  const std::string gbk = "2026\xC4\xEA"
                          "12\xD4\xC2"
                          "18\xC8\xD5";
  const std::vector<std::uint8_t> bytes(gbk.begin(), gbk.end());
  xiaoshi::IconvCodec codec;
  for (auto _ : state) {
    auto text = codec.ansiToText(bytes);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DecodeGbkDate);

} // namespace

BENCHMARK_MAIN();
