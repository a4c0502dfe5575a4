// The time service client: GetNetTime asks for the date, the time or both; the time alone also
// without waiting.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/text_codec.h"

namespace xiaoshi {

// Bit value 2 asks for the date, bit value 1 for the time; 3 asks for both,
// date first.
enum NetTimeMode : int { NetTimeTime = 1, NetTimeDate = 2, NetTimeBoth = 3 };

// Returns the answers as one text, stripped of blanks at both ends; the empty
// text after any failure, and an answer whose status is not 2xx is one. A UTF-8
// byte-order mark that begins a body is dropped before the body is decoded.
// With timeRequest, also tells when the time was asked for and answered (left as
// it was when no time was asked for or the call failed): the served second was
// current somewhere in between. With dateRequest, the same of the date's request.
std::string GetNetTime(int mode, Http& http, const TextCodec& codec, std::string_view serviceBase,
                       RequestTimes* timeRequest = nullptr, RequestTimes* dateRequest = nullptr);
// The same from the build's TimeServiceBase.
std::string GetNetTime(int mode, Http& http, const TextCodec& codec,
                       RequestTimes* timeRequest = nullptr, RequestTimes* dateRequest = nullptr);

// What the time request answered: the text GetNetTime's mode 1 gives for the same answer, and
// when it was asked for and answered.
struct TimedText {
  std::string text;
  RequestTimes times;
};
using TimeAnswered = std::function<void(Result<TimedText>)>;

// The time request of GetNetTime's mode 1 that nobody waits for: the same address, through the
// same component, with the same checks on its answer. `done` runs once, later, on the window's
// thread, with the text or with why there is none (a failure, a status that is not 2xx, a
// body that cannot be decoded). Fails only when no request can be made at all; dropping the
// request abandons it.
Result<std::unique_ptr<HttpRequest>> startTimeRequest(Http& http, const TextCodec& codec,
                                                      std::string_view serviceBase,
                                                      TimeAnswered done);
// The same from the build's TimeServiceBase.
Result<std::unique_ptr<HttpRequest>> startTimeRequest(Http& http, const TextCodec& codec,
                                                      TimeAnswered done);

} // namespace xiaoshi
