// The HTTP thread: made once, never stopped, with the access manager on it.
#include "backends/qt_network/http_thread.h"
#include "backends/qt_network/proxy_choice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkProxyFactory>
#include <QObject>
#include <QThread>

#include <utility>

namespace xiaoshi::qt_network {

namespace {

// The proxy of the system's settings, except for the hosts no_proxy names in the forms
// libproxy leaves out (a bare domain for its subdomains, "*" for all).
class ProxyChoice final : public QNetworkProxyFactory {
public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    return proxiesFor(query);
  }
};

// Made once and kept for the life of the process: no destructor of it runs at exit, so
// nothing waits for the thread, and the thread's objects are never torn down under it.
struct HttpThread {
  QThread* thread = nullptr;
  // Lives on the thread: what is handed over runs as its queued calls.
  QObject* inbox = nullptr;
  // Touched on the thread alone.
  QNetworkAccessManager* network = nullptr;
  int uses = 0;
};

HttpThread& httpThread() {
  static HttpThread* const made = [] {
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("xiaoshi HTTP"));
    auto* inbox = new QObject;
    inbox->moveToThread(thread);
    // Made on a helper thread at start-up: the thread object itself belongs with the
    // application, not with a helper that ends.
    if (const QCoreApplication* app = QCoreApplication::instance())
      thread->moveToThread(app->thread());
    thread->start();
    return new HttpThread{thread, inbox};
  }();
  return *made;
}

} // namespace

void onHttpThread(std::function<void()> work) {
  QMetaObject::invokeMethod(httpThread().inbox, std::move(work), Qt::QueuedConnection);
}

QNetworkAccessManager& httpNetwork() {
  HttpThread& shared = httpThread();
  if (shared.network == nullptr) {
    shared.network = new QNetworkAccessManager;
    shared.network->setProxyFactory(new ProxyChoice);
  }
  return *shared.network;
}

void holdConnections() {
  ++httpThread().uses;
}

void releaseConnections() {
  HttpThread& shared = httpThread();
  if (--shared.uses == 0 && shared.network != nullptr)
    shared.network->clearConnectionCache();
}

} // namespace xiaoshi::qt_network
