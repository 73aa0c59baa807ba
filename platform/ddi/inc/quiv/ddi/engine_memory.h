// The engine's memory blocks (EngAllocMem), counted by pool tag.
#pragma once

#include <windows.h>

#include <cstddef>

#include "quiv/kernel/export.h"

namespace quiv::ddi {

// How many blocks of a pool tag are allocated and not yet freed.
QUIV_INTERNAL size_t BlocksHeld(ULONG tag);

}  // namespace quiv::ddi
