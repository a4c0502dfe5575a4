// GetNetTime mode 3 over loopback, and what Qt Network alone takes for the same two requests.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/linux/boottime_clock.h"
#include "backends/linux/iconv_codec.h"
#include "backends/qt_network/qt_http.h"
#include "net/time_service.h"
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
  const xiaoshi::BoottimeClock clock;
  xiaoshi::qt_network::QtHttp http(clock);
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

// The floor: a fresh access manager per call, two GETs on it, no checks beyond the transfer.
void BM_TwoQtGetsOneManager(benchmark::State& state) {
  const QUrl date(QString::fromStdString(service().base() + "/time/date.asp"));
  const QUrl time(QString::fromStdString(service().base() + "/time/time.asp"));
  for (auto _ : state) {
    QNetworkAccessManager network;
    QByteArray body;
    bool ok = true;
    for (const QUrl& url : {date, time}) {
      QNetworkReply* reply = network.get(QNetworkRequest(url));
      QEventLoop loop;
      QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
      loop.exec();
      ok = ok && reply->error() == QNetworkReply::NoError;
      body += reply->readAll();
      delete reply;
    }
    if (!ok) {
      state.SkipWithError("transfer failed");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_TwoQtGetsOneManager)->UseRealTime();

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

// The requests wait in the event loop of the application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
