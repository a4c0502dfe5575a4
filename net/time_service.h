// The time service client: GetNetTime asks for the date, the time or both.
#pragma once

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

} // namespace xiaoshi
