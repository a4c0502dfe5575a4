// The Windows headers as the backend includes them, with the macros that would rename the seam's
// names undone.
#pragma once

#include <windows.h>

// windows.h maps MessageBox to MessageBoxW, which would rename the seam's class.
#undef MessageBox
