// Which proxy a request goes through: the system's settings, and no_proxy's hosts direct.
#pragma once

#include <QList>
#include <QNetworkProxy>

#include <string_view>

namespace xiaoshi::qt_network {

// Whether a host is one that a no_proxy list names: entries are separated by commas;
// "*" names every host; "example.cn", ".example.cn" and "*.example.cn" each name
// example.cn and every name under it. Letter case and one trailing dot do not count.
bool noProxyMatches(std::string_view host, std::string_view list);

// The proxies a request tries, first first: none for a host that no_proxy (or NO_PROXY
// when no_proxy is unset) names, else what the system's settings say.
QList<QNetworkProxy> proxiesFor(const QNetworkProxyQuery& query);

} // namespace xiaoshi::qt_network
