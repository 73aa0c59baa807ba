#include "engine_fixtures.h"
#include "quiv/ddi/engine_memory.h"

namespace quiv::testing {

AllocationFailure::AllocationFailure(ULONG tag, size_t skip, bool throwInstead) { ddi::FailAllocations(tag, skip, throwInstead); }

AllocationFailure::~AllocationFailure() { ddi::StopFailingAllocations(); }

}  // namespace quiv::testing
