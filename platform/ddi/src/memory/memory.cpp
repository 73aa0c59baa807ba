// EngAllocMem, EngFreeMem, EngSetLastError, EngGetLastError.
//
// Every block carries a small header with its size and pool tag, so the
// engine can tell how much each tag holds (tests check drivers free what
// they take).
#include <windows.h>
#include <winddi.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "quiv/ddi/engine_memory.h"

namespace quiv::ddi {
namespace {

struct BlockHeader {
  size_t size;
  ULONG tag;
  ULONG magic;
};
constexpr ULONG kBlockMagic = 0x4D656D45;  // "EmeM"
constexpr size_t kHeaderSize = (sizeof(BlockHeader) + 15) & ~size_t(15);

struct TagCounts {
  std::mutex lock;
  std::unordered_map<ULONG, size_t> blocks;
  // A pending failure (FailAllocations).
  bool failing = false;
  ULONG failTag = 0;
  size_t failSkip = 0;
  bool failThrows = false;
};

TagCounts &Counts() {
  static TagCounts *counts = new TagCounts;
  return *counts;
}

// Whether this allocation of a tag is the one to fail; throws when the
// failure is to throw.
bool FailsNow(ULONG tag) {
  TagCounts &counts = Counts();
  std::lock_guard<std::mutex> hold(counts.lock);
  if (!counts.failing || counts.failTag != tag) return false;
  if (counts.failSkip > 0) {
    --counts.failSkip;
    return false;
  }
  counts.failing = false;
  if (counts.failThrows) throw std::bad_alloc();
  return true;
}

}  // namespace

void FailAllocations(ULONG tag, size_t skip, bool throwInstead) {
  TagCounts &counts = Counts();
  std::lock_guard<std::mutex> hold(counts.lock);
  counts.failing = true;
  counts.failTag = tag;
  counts.failSkip = skip;
  counts.failThrows = throwInstead;
}

void StopFailingAllocations() {
  TagCounts &counts = Counts();
  std::lock_guard<std::mutex> hold(counts.lock);
  counts.failing = false;
}

size_t BlocksHeld(ULONG tag) {
  TagCounts &counts = Counts();
  std::lock_guard<std::mutex> hold(counts.lock);
  auto it = counts.blocks.find(tag);
  return it == counts.blocks.end() ? 0 : it->second;
}

}  // namespace quiv::ddi

using namespace quiv::ddi;

PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
  if (MemSize == 0) return nullptr;
  if (FailsNow(Tag)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void *raw = (Flags & FL_ZERO_MEMORY) ? std::calloc(1, kHeaderSize + MemSize) : std::malloc(kHeaderSize + MemSize);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto *header = static_cast<BlockHeader *>(raw);
  header->size = MemSize;
  header->tag = Tag;
  header->magic = kBlockMagic;
  {
    TagCounts &counts = Counts();
    std::lock_guard<std::mutex> hold(counts.lock);
    ++counts.blocks[Tag];
  }
  return static_cast<BYTE *>(raw) + kHeaderSize;
}

VOID APIENTRY EngFreeMem(PVOID Mem) {
  if (!Mem) return;
  auto *header = reinterpret_cast<BlockHeader *>(static_cast<BYTE *>(Mem) - kHeaderSize);
  if (header->magic != kBlockMagic) return;  // not a block of ours: leave it
  header->magic = 0;
  {
    TagCounts &counts = Counts();
    std::lock_guard<std::mutex> hold(counts.lock);
    auto it = counts.blocks.find(header->tag);
    if (it != counts.blocks.end() && it->second > 0 && --it->second == 0) counts.blocks.erase(it);
  }
  std::free(header);
}

// The engine's last error is the thread's, as GetLastError reads it.
VOID APIENTRY EngSetLastError(ULONG iError) { SetLastError(iError); }

ULONG APIENTRY EngGetLastError(VOID) { return GetLastError(); }
