// What counts as a web address: the one rule for what is fetched and what goes to a browser.
#pragma once

#include <string_view>

namespace xiaoshi {

// An http or https address with a host: the scheme in lower case, "//", and an authority of
// an optional user part, a host and an optional port of up to 65535. The host is a name
// (letters, digits, '-', '_', '.', percent escapes and any non-ASCII letter, with no empty
// label) or a bracketed IP literal. Anything else could be read by the receiver as a file, a
// script or another program's argument. Whether a name is a well-formed DNS name is left to
// whoever parses the address for a request.
constexpr bool isWebAddress(std::string_view address) {
  std::string_view rest;
  if (address.starts_with("http://"))
    rest = address.substr(7);
  else if (address.starts_with("https://"))
    rest = address.substr(8);
  else
    return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.find('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  const auto isAsciiAlnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos || close == 1)
      return false;
    for (const char c : authority.substr(1, close - 1))
      if (!isAsciiAlnum(c) && c != ':' && c != '.' && c != '%')
        return false;
    port = authority.substr(close + 1);
  } else {
    const std::string_view host = authority.substr(0, authority.find(':'));
    if (host.empty() || host.starts_with('.') || host.find("..") != std::string_view::npos)
      return false;
    for (const char c : host)
      if (!isAsciiAlnum(c) && c != '-' && c != '_' && c != '.' && c != '%' &&
          static_cast<unsigned char>(c) < 0x80)
        return false;
    port = authority.substr(host.size());
  }
  if (port.empty())
    return true;
  if (port.front() != ':')
    return false;
  // An empty port is the scheme's own; leading zeros do not count.
  long value = 0;
  for (const char c : port.substr(1)) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
    if (value > 65535)
      return false;
  }
  return true;
}

} // namespace xiaoshi
