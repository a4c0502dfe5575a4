// Whether a file is a whole shared object this program can map, checked before it is opened.
#pragma once

#include <string>

#include "platform/result.h"

namespace xiaoshi::qt_network {

// Succeeds when the file at `path` is an ELF file of this program's class, byte order and
// machine, and every loadable segment its program headers name lies within the file. A file
// cut short (an interrupted copy, a full disk) would otherwise be mapped, and the process
// would fault on the first page past its end. Read with plain reads, never mapped.
Status checkModuleFile(const std::string& path);

} // namespace xiaoshi::qt_network
