// The time service client: asks for the date, the time or both.
#include "net/time_service.h"

#include <memory>
#include <string>
#include <string_view>

#include "clock/regional_text.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

// Open, send, ResponseBody on the one request object, then decode the body.
Result<std::string> fetchText(HttpRequest& request, const TextCodec& codec, std::string url) {
  XIAOSHI_TRY(request.open("Get", url, false));
  XIAOSHI_TRY(request.send());
  return codec.ansiToText(XIAOSHI_TRY(request.responseBody()));
}

// Every failure on the way ends the whole call; the caller sees the empty text.
Result<std::string> fetchAll(int mode, HttpFactory& http, const TextCodec& codec,
                             std::string_view serviceBase) {
  const std::unique_ptr<HttpRequest> request = XIAOSHI_TRY(http.create());
  std::string text;
  if (mode & NetTimeDate)
    text = XIAOSHI_TRY(fetchText(*request, codec, std::string(serviceBase) + "/time/date.asp"));
  if (mode & NetTimeTime) {
    // The blank goes in even when there is no date; stripping removes it then.
    text += ' ';
    text += XIAOSHI_TRY(fetchText(*request, codec, std::string(serviceBase) + "/time/time.asp"));
  }
  return text;
}

} // namespace

std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec) {
  return GetNetTime(mode, http, codec, settings::TimeServiceBase);
}

std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       std::string_view serviceBase) {
  // With neither bit there is nothing to ask, so no request object is made.
  if ((mode & (NetTimeDate | NetTimeTime)) == 0)
    return {};
  auto text = fetchAll(mode, http, codec, serviceBase);
  if (!text)
    return {};
  // Only space characters go; tabs and line breaks at the ends stay.
  return std::string(trimmed(*text, " "));
}

} // namespace xiaoshi
