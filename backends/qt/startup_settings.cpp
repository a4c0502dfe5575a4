// Qt settings chosen before the application object exists.
#include "backends/qt/startup_settings.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace xiaoshi::qt {

void preferPlainImages() {
  // The user's own setting, even an empty one, stands.
  if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
    return;
  qputenv("QT_XCB_NO_MITSHM", "1");
  // Qt has read it once the application object has made its connection to the
  // display; the programs started from here, the browser among them, get the
  // user's environment as it was.
  qAddPreRoutine([] { qunsetenv("QT_XCB_NO_MITSHM"); });
}

} // namespace xiaoshi::qt
