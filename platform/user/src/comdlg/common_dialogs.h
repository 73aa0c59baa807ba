// What the common dialogs share.
#pragma once

#include <windows.h>

namespace quiv::user {

// The error CommDlgExtendedError gives for the thread's last common
// dialog call (0: none).
void SetCommDlgError(DWORD error);

}  // namespace quiv::user
