// What the HTTP module opened at run time offers the program: one function by a fixed name.
#pragma once

#include "platform/elapsed_clock.h"
#include "platform/http.h"

// The name the loader looks the function up by; a new name for every change of its form.
#define XIAOSHI_QT_HTTP_ENTRY "xiaoshi_qt_http_v1"

namespace xiaoshi::qt_network {

// A new QtHttp with the default limits, owned by the caller; the clock must outlive it.
using MakeHttp = Http* (*)(const ElapsedClock& clock);

} // namespace xiaoshi::qt_network
