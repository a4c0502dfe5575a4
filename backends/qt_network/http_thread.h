// The process's one HTTP thread, where Qt Network's access manager and every request live.
#pragma once

#include <QNetworkAccessManager>

#include <functional>

namespace xiaoshi::qt_network {

// Runs `work` on the HTTP thread, from its event loop, after everything handed over before it
// from the same thread. The thread is made and started on first use, from any thread once a
// QCoreApplication exists, and never stopped: the process ends without waiting for it.
void onHttpThread(std::function<void()> work);

// On the HTTP thread only: the access manager, with the proxy choice, made on first use.
QNetworkAccessManager& httpNetwork();

// On the HTTP thread only: a use of the access manager's connections by a session or a
// request. When the last use goes its connections close, so none outlives what opened it.
void holdConnections();
void releaseConnections();

} // namespace xiaoshi::qt_network
