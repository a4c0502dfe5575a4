// The time service client: asks for the date, the time or both.
#include "net/time_service.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "clock/regional_text.h"
#include "xiaoshi/settings.h"

namespace xiaoshi {

namespace {

struct FetchedText {
  std::string text;
  RequestTimes times;
  RequestTimes dateTimes;
};

// An error page must never pass for a date or a time: only a 2xx status makes the
// body an answer.
bool isSuccess(int status) {
  return status >= 200 && status <= 299;
}

// An answer's body as text, when its status makes it one.
Result<std::string> answerText(const HttpAnswer& answer, const TextCodec& codec) {
  if (!isSuccess(answer.status))
    return makeError(ErrorKind::Failed, "HTTP status " + std::to_string(answer.status));
  // Pages saved as UTF-8 often begin with a byte-order mark; it is no part of
  // the time, and as GBK it would decode into a stray character or not at all.
  constexpr std::uint8_t ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  std::span<const std::uint8_t> bytes(answer.body);
  if (bytes.size() >= std::size(ByteOrderMark) &&
      std::equal(std::begin(ByteOrderMark), std::end(ByteOrderMark), bytes.begin()))
    bytes = bytes.subspan(std::size(ByteOrderMark));
  return codec.ansiToText(bytes);
}

// One GET, then the body decoded.
Result<FetchedText> fetchText(HttpSession& http, const TextCodec& codec, const std::string& url) {
  const HttpAnswer answer = XIAOSHI_TRY(http.get(url));
  return FetchedText{XIAOSHI_TRY(answerText(answer, codec)), answer.times, {}};
}

std::string timeUrl(std::string_view serviceBase) {
  return std::string(serviceBase) + "/time/time.asp";
}

// Only space characters go; tabs and line breaks at the ends stay.
std::string stripped(std::string_view text) {
  return std::string(trimmed(text, " "));
}

// Every failure on the way ends the whole call; the caller sees the empty text.
// The date and the time share one session: the time's request may go over the
// date's connection, and no connection outlives the call.
Result<FetchedText> fetchAll(int mode, Http& backend, const TextCodec& codec,
                             std::string_view serviceBase) {
  const std::unique_ptr<HttpSession> session = XIAOSHI_TRY(backend.session());
  HttpSession& http = *session;
  FetchedText all;
  if (mode & NetTimeDate) {
    FetchedText date =
        XIAOSHI_TRY(fetchText(http, codec, std::string(serviceBase) + "/time/date.asp"));
    all.text = std::move(date.text);
    all.dateTimes = date.times;
  }
  if (mode & NetTimeTime) {
    const FetchedText time = XIAOSHI_TRY(fetchText(http, codec, timeUrl(serviceBase)));
    // The blank goes in even when there is no date; stripping removes it then.
    all.text += ' ';
    all.text += time.text;
    all.times = time.times;
  }
  return all;
}

} // namespace

std::string GetNetTime(int mode, Http& http, const TextCodec& codec, std::string_view serviceBase,
                       RequestTimes* timeRequest, RequestTimes* dateRequest) {
  // With neither bit there is nothing to ask.
  if ((mode & (NetTimeDate | NetTimeTime)) == 0)
    return {};
  auto fetched = fetchAll(mode, http, codec, serviceBase);
  if (!fetched)
    return {};
  if (timeRequest && (mode & NetTimeTime))
    *timeRequest = fetched->times;
  if (dateRequest && (mode & NetTimeDate))
    *dateRequest = fetched->dateTimes;
  return stripped(fetched->text);
}

std::string GetNetTime(int mode, Http& http, const TextCodec& codec, RequestTimes* timeRequest,
                       RequestTimes* dateRequest) {
  return GetNetTime(mode, http, codec, settings::TimeServiceBase, timeRequest, dateRequest);
}

Result<std::unique_ptr<HttpRequest>> startTimeRequest(Http& http, const TextCodec& codec,
                                                      std::string_view serviceBase,
                                                      TimeAnswered done) {
  return http.start(timeUrl(serviceBase),
                    [&codec, done = std::move(done)](Result<HttpAnswer> answer) {
                      if (!answer) {
                        done(answer.error());
                        return;
                      }
                      Result<std::string> text = answerText(*answer, codec);
                      if (!text) {
                        done(text.error());
                        return;
                      }
                      // As mode 1 gives it: the blank it puts before the time goes with the
                      // stripping.
                      done(TimedText{stripped(*text), answer->times});
                    });
}

Result<std::unique_ptr<HttpRequest>> startTimeRequest(Http& http, const TextCodec& codec,
                                                      TimeAnswered done) {
  return startTimeRequest(http, codec, settings::TimeServiceBase, std::move(done));
}

} // namespace xiaoshi
