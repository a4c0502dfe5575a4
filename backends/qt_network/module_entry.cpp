// The HTTP module's one entry: HTTP on Qt Network, made for the program that opened it.
#include "backends/qt_network/module_entry.h"
#include "backends/qt_network/qt_http.h"

extern "C" __attribute__((visibility("default"))) xiaoshi::qt_network::ModuleHttp*
xiaoshi_qt_http_v2(const xiaoshi::ElapsedClock& clock) {
  return new xiaoshi::qt_network::QtHttp(clock);
}

// The loader and the module agree on the form of the entry.
static_assert(std::is_same_v<decltype(&xiaoshi_qt_http_v2), xiaoshi::qt_network::MakeHttp>);
