// The machine's clock, shared by the time calls of this folder.
#pragma once

#include <cstdint>

namespace quiv {

// Nanoseconds since the machine's clock started, at the time scale.
uint64_t MachineClockNanos();

}  // namespace quiv
