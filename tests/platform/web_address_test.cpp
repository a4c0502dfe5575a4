// The one rule for what is fetched and what goes to a browser: an http or https address with a
// host.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/web_address.h"

namespace xiaoshi {
namespace {

struct AddressCase {
  std::string_view address;
  bool web;
};

TEST(WebAddress, HttpAndHttpsWithAHost) {
  const AddressCase cases[] = {
      // Web addresses in all their parts.
      {"http://a.cn/", true},
      {"https://a.cn", true},
      {"https://lanxiu.example.cn/a?b=1&c=2", true},
      {"http://u:p@a.cn:8080/p?q#f", true},
      {"http://@a.cn/", true},
      {"http://u p@a.cn/", true},
      {"http://a.cn:/", true},
      {"http://a.cn:0/", true},
      {"http://a.cn:65535/", true},
      {"http://a.cn:00080/", true},
      {"http://a.cn?x", true},
      {"http://a.cn#f", true},
      {"http://a.cn.", true},
      {"http://A.CN/", true},
      {"http://a_b.cn/", true},
      {"http://1.2.3.4/", true},
      {"http://[::1]/", true},
      {"http://[::1]:80/", true},
      {"http://[fe80::1%25eth0]/", true},
      {"http://[v1.x]/", true},
      {"http://例子.cn/", true},
      {"http://%E4%BE%8B.cn/", true},
      {"http://a.cn/a b", true},
      {"http://a.cn/?@b.cn", true},
      // Other schemes, and texts that are no address.
      {"", false},
      {"file:///etc/hostname", false},
      {"data:text/plain,2026-12-18", false},
      {"qrc:/xiaoshi/window.jpg", false},
      {"javascript:x", false},
      {"ftp://a.cn/", false},
      {"C:\\windows", false},
      {"not an address", false},
      {"http:a.cn", false},
      {"http:/a.cn", false},
      {" http://a.cn/", false},
      {"httpx://a.cn/", false},
      // The scheme in lower case only, for a request and for the browser alike.
      {"HTTP://a.cn/", false},
      {"Https://a.cn/", false},
      // No host: nothing to ask and nothing for a browser to show.
      {"http://", false},
      {"https://", false},
      {"http:///x", false},
      {"http://:80/", false},
      {"http://user@/x", false},
      {"http://[]/", false},
      // A host or a port no request can reach.
      {"http://a b/", false},
      // Qt reads a number after a blank as an IPv4 host; a blank is no part of a host.
      {"http:// 127.0.0.1/", false},
      {"http://a.cn\\x", false},
      {"http://a<b.cn/", false},
      {"http://a\"b/", false},
      {"http://a!b.cn/", false},
      {"http://a~b.cn/", false},
      {"http://a&b/", false},
      {"http://\x01z.cn/", false},
      {"http://a@b@c.cn/", false},
      {"http://.cn/", false},
      {"http://a..cn/", false},
      {"http://[::1/", false},
      {"http://[::1]x/", false},
      {"http://a.cn:abc/", false},
      {"http://a.cn:+80/", false},
      {"http://a.cn:-1/", false},
      {"http://a.cn:65536/", false},
      {"http://a.cn:99999999999999999999/", false},
      {"http://a.cn:80:80/", false},
      {"http://a:b:c/", false},
  };
  for (const AddressCase& c : cases)
    EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
}

} // namespace
} // namespace xiaoshi
