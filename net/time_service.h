// The time service client: GetNetTime asks for the date, the time or both.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/elapsed_clock.h"
#include "platform/http.h"
#include "platform/text_codec.h"

namespace xiaoshi {

// Bit value 2 asks for the date, bit value 1 for the time; 3 asks for both,
// date first.
enum NetTimeMode : int { NetTimeTime = 1, NetTimeDate = 2, NetTimeBoth = 3 };

// Returns the answers as one text, stripped of blanks at both ends; the empty
// text after any failure. A UTF-8 byte-order mark that begins a body is dropped
// before the body is decoded. The service is the build's TimeServiceBase unless
// another base is given.
std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec);
std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       std::string_view serviceBase);

// When the time's request went out and its answer was in, on the elapsed clock:
// the served second was current somewhere in between.
struct RequestTimes {
  std::chrono::nanoseconds sent{};
  std::chrono::nanoseconds answered{};
};

// The same, also telling when the time was asked for and answered (left as it
// was when no time was asked for or the call failed).
std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       const ElapsedClock& clock, RequestTimes& timeRequest);
std::string GetNetTime(int mode, HttpFactory& http, const TextCodec& codec,
                       std::string_view serviceBase, const ElapsedClock* clock,
                       RequestTimes* timeRequest);

} // namespace xiaoshi
