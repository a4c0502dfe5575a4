// The browser through the desktop's URL handler, and the end of the process.
#include "backends/qt/process.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <string>

#include "backends/qt/text.h"
#include "backends/qt/tray.h"
#include "platform/web_address.h"

namespace xiaoshi::qt {

Status QtProcess::openInBrowser(std::string_view address) {
  const QUrl url(toQString(address), QUrl::StrictMode);
  if (!isWebAddress(address) || !url.isValid())
    return makeError(ErrorKind::Failed, "invalid web address");
  // The desktop's opener, watched to its end: it fails when it finds no browser to start.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url))
      return makeError(ErrorKind::Failed, "no browser could be opened");
    return {};
  }
  auto* child = new QProcess;
  // What the opener says reaches standard error, as it did.
  child->setProcessChannelMode(QProcess::ForwardedChannels);
  child->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(child, &QProcess::finished,
                   [this, child, text = std::string(address)](int code, QProcess::ExitStatus how) {
                     child->deleteLater();
                     if ((how != QProcess::NormalExit || code != 0) && m_onOpenFailed)
                       m_onOpenFailed(text);
                   });
  child->start(opener, {QString::fromLatin1(url.toEncoded())});
  if (!child->waitForStarted()) {
    delete child;
    return makeError(ErrorKind::Failed, "xdg-open could not be started");
  }
  return {};
}

void QtProcess::endProcess() {
  // At once: no handler runs afterwards and nothing is flushed. The icon goes
  // first so no dead icon stays in the tray.
  m_tray.hideIcon();
  if (m_onEnd)
    m_onEnd();
  std::_Exit(0);
}

} // namespace xiaoshi::qt
