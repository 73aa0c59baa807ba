// The host processes that run a machine root's programs: every process
// that holds a file of the root open (each program of the machine holds
// its registry) outside run/printer-sim/, where the simulated printers,
// which are not the machine's, keep theirs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv {

// The processes of the root but the calling one, in /proc's order; at most
// limit of them (whether there is one at all needs only the first).
QUIV_INTERNAL std::vector<pid_t> MachineProcesses(const std::string &root, size_t limit = SIZE_MAX);

}  // namespace quiv
