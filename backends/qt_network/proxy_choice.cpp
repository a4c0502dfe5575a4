// The no_proxy forms libproxy leaves out, checked before the system's settings are asked.
#include "backends/qt_network/proxy_choice.h"

#include <QByteArray>
#include <QNetworkProxyFactory>
#include <QString>
#include <QtGlobal>

namespace xiaoshi::qt_network {

bool noProxyMatches(std::string_view host, std::string_view list) {
  const QString name = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()))
                           .toLower()
                           .chopped(host.ends_with('.') ? 1 : 0);
  if (name.isEmpty())
    return false;
  const QString entries =
      QString::fromUtf8(list.data(), static_cast<qsizetype>(list.size())).toLower();
  for (QString entry : entries.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    entry = entry.trimmed();
    if (entry == QLatin1String("*"))
      return true;
    // ".example.cn", "*.example.cn" and "example.cn" all stand for the domain and every
    // name under it.
    if (entry.startsWith(QLatin1String("*.")))
      entry.remove(0, 1);
    if (entry.startsWith(QLatin1Char('.')))
      entry.remove(0, 1);
    if (entry.endsWith(QLatin1Char('.')))
      entry.chop(1);
    if (entry.isEmpty())
      continue;
    if (name == entry || name.endsWith(QLatin1Char('.') + entry))
      return true;
  }
  return false;
}

QList<QNetworkProxy> proxiesFor(const QNetworkProxyQuery& query) {
  // The lower-case name first, as for the proxy itself.
  const QByteArray list =
      qEnvironmentVariableIsSet("no_proxy") ? qgetenv("no_proxy") : qgetenv("NO_PROXY");
  const QByteArray host = query.peerHostName().toUtf8();
  if (noProxyMatches(std::string_view(host.constData(), static_cast<std::size_t>(host.size())),
                     std::string_view(list.constData(), static_cast<std::size_t>(list.size()))))
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
  return QNetworkProxyFactory::systemProxyForQuery(query);
}

} // namespace xiaoshi::qt_network
