// The time service client: asks for the date, the time or both.
#include "net/time_service.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clock/regional_text.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

// Open, send, ResponseBody on the one request object, then decode the body.
// With a clock, the instants just before sending and once the answer is in.
Result<std::string> fetchText(HttpRequest& request, const TextCodec& codec, std::string url,
                              const ElapsedClock* clock = nullptr, RequestTimes* times = nullptr) {
  XIAOSHI_TRY(request.open("Get", url, false));
  if (clock)
    times->sent = clock->now();
  XIAOSHI_TRY(request.send());
  if (clock)
    times->answered = clock->now();
  const std::vector<std::uint8_t> body = XIAOSHI_TRY(request.responseBody());
  // Pages saved as UTF-8 often begin with a byte-order mark; it is no part of
  // the time, and as GBK it would decode into a stray character or not at all.
  constexpr std::uint8_t ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  std::span<const std::uint8_t> bytes(body);
  if (bytes.size() >= std::size(ByteOrderMark) &&
      std::equal(std::begin(ByteOrderMark), std::end(ByteOrderMark), bytes.begin()))
    bytes = bytes.subspan(std::size(ByteOrderMark));
  return codec.ansiToText(bytes);
}

// Every failure on the way ends the whole call; the caller sees the empty text.
Result<std::string> fetchAll(int mode, HttpFactory& http, const TextCodec& codec,
                             std::string_view serviceBase, const ElapsedClock* clock = nullptr,
                             RequestTimes* times = nullptr) {
  const std::unique_ptr<HttpRequest> request = XIAOSHI_TRY(http.create());
  std::string text;
  if (mode & NetTimeDate)
    text = XIAOSHI_TRY(fetchText(*request, codec, std::string(serviceBase) + "/time/date.asp"));
  if (mode & NetTimeTime) {
    // The blank goes in even when there is no date; stripping removes it then.
    text += ' ';
    text += XIAOSHI_TRY(
        fetchText(*request, codec, std::string(serviceBase) + "/time/time.asp", clock, times));
  }
  return text;
}

} // namespace

std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec) {
  return GetNetTime(mode, http, codec, settings::TimeServiceBase);
}

std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       std::string_view serviceBase) {
  return GetNetTime(mode, http, codec, serviceBase, nullptr, nullptr);
}

std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       const ElapsedClock& clock, RequestTimes& timeRequest) {
  return GetNetTime(mode, http, codec, settings::TimeServiceBase, &clock, &timeRequest);
}

std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       std::string_view serviceBase, const ElapsedClock* clock,
                       RequestTimes* timeRequest) {
  // With neither bit there is nothing to ask, so no request object is made.
  if ((mode & (NetTimeDate | NetTimeTime)) == 0)
    return {};
  auto text = fetchAll(mode, http, codec, serviceBase, clock, timeRequest);
  if (!text)
    return {};
  // Only space characters go; tabs and line breaks at the ends stay.
  return std::string(trimmed(*text, " "));
}

} // namespace xiaoshi
