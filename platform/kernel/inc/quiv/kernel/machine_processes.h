// The host processes that run a machine root's programs: every process
// that holds a file of the root open (each program of the machine holds
// its registry) outside run/printer-sim/, where the simulated printers,
// which are not the machine's, keep theirs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv {

// The processes of the root but the calling one, in /proc's order.
QUIV_INTERNAL std::vector<pid_t> MachineProcesses(const std::string &root);

}  // namespace quiv
