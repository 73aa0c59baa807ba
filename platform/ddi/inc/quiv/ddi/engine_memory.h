// The engine's memory blocks (EngAllocMem), counted by pool tag.
#pragma once

#include <windows.h>

#include <cstddef>

#include "quiv/kernel/export.h"

namespace quiv::ddi {

// How many blocks of a pool tag are allocated and not yet freed.
QUIV_INTERNAL size_t BlocksHeld(ULONG tag);

// Low resources, for drivers' tests: after `skip` more EngAllocMem calls
// of a tag succeed, the next one fails: null with ERROR_NOT_ENOUGH_MEMORY,
// or, with throwInstead, a thrown std::bad_alloc. One call fails, then
// allocations succeed again. A later call replaces a pending failure.
QUIV_INTERNAL void FailAllocations(ULONG tag, size_t skip, bool throwInstead);
// Drops a pending failure.
QUIV_INTERNAL void StopFailingAllocations();

}  // namespace quiv::ddi
