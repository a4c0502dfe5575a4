// The browser through the desktop's URL handler, and the end of the process.
#include "platform/qt/process.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>

#include "platform/host_support.h"
#include "platform/qt/text.h"
#include "platform/qt/tray.h"

namespace xiaoshi::qt {

Status QtProcess::openInBrowser(std::string_view address) {
  const QUrl url(toQString(address), QUrl::StrictMode);
  if (!isWebAddress(address) || !url.isValid())
    return makeError(ErrorKind::Failed, "invalid web address");
  if (!QDesktopServices::openUrl(url))
    return makeError(ErrorKind::Failed, "no browser could be opened");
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
