// Settings of Qt's own that the program chooses before its application object exists.
#pragma once

namespace xiaoshi::qt {

// Has Qt's X backend send the window's repaints as plain images instead of through
// shared memory, unless the user chose either (QT_XCB_NO_MITSHM). A shared-memory
// image is synchronised with the server before it is drawn into again, a round trip
// that wakes Qt's event-reader thread and the main thread once more every second.
void preferPlainImages();

} // namespace xiaoshi::qt
