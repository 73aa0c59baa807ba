// The service control manager's machine-wide state, for the other parts of
// the layer and quivctl: the running state of each service lives in
// run/services (a restart forgets it), its configuration in the registry
// under HKLM\SYSTEM\CurrentControlSet\Services.
#pragma once

#include <windows.h>

#include <string>

#include "quiv/kernel/export.h"

namespace quiv {

// False while the "Spooler" service is stopped (or still starting): the
// spooler's functions then fail with RPC_S_SERVER_UNAVAILABLE. True on
// Windows 9x, which has no such service.
QUIV_INTERNAL bool SpoolerServiceRunning();

// A restart: every service is stopped, then those of automatic start are
// started (kernel drivers first). Returns the names that failed to start.
QUIV_INTERNAL std::u16string RestartServices();

}  // namespace quiv
