// Module1: asks the time service for the date, the time or both.
#include "net/module1.h"

#include <memory>
#include <string>
#include <string_view>

#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

// Open, send, ResponseBody on the one request object, then decode the body.
Result<std::string> fetchText(HttpRequest& request, const TextCodec& codec, std::string url) {
  XIAOSHI_TRY(request.open("Get", url, false));
  XIAOSHI_TRY(request.send());
  auto body = request.responseBody();
  if (!body)
    return body.error();
  return codec.ansiToText(*body);
}

// Only space characters go; tabs and line breaks at the ends stay.
std::string stripBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Every failure on the way ends the whole call; the caller sees the empty text.
Result<std::string> fetchAll(int mode, HttpFactory& http, const TextCodec& codec,
                             std::string_view serviceBase) {
  auto created = http.create();
  if (!created)
    return created.error();
  std::unique_ptr<HttpRequest> request = std::move(*created);

  std::string text;
  if (mode & NetTimeDate) {
    auto date = fetchText(*request, codec, std::string(serviceBase) + "/time/date.asp");
    if (!date)
      return date.error();
    text = std::move(*date);
  }
  if (mode & NetTimeTime) {
    auto time = fetchText(*request, codec, std::string(serviceBase) + "/time/time.asp");
    if (!time)
      return time.error();
    // The blank goes in even when there is no date; stripping removes it then.
    text += ' ';
    text += *time;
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
  return stripBlanks(*text);
}

} // namespace xiaoshi
