// Global and local blocks, heaps.
//
// A fixed block's handle is its address. A moveable block's handle is an
// address in a reserved range that is never mapped: it is neither a valid
// pointer nor a kernel handle, and using it as a pointer faults. Every
// block is known to the table, so a bad handle fails with
// ERROR_INVALID_HANDLE instead of corrupting memory.

#include <windows.h>

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/memory.h"

namespace quiv {

namespace {

// Larger requests fail as out of memory before they reach the allocator.
constexpr size_t kMaxBlock = static_cast<size_t>(1) << 38;

void *AllocateData(size_t size, bool zero) {
  if (size > kMaxBlock) return nullptr;
  size_t bytes = size ? size : 1;
  return zero ? calloc(1, bytes) : malloc(bytes);
}

// Grows or shrinks data in place when the allocation has the room.
bool ResizeInPlace(void *data, size_t oldSize, size_t newSize, bool zero) {
  if (newSize > malloc_usable_size(data)) return false;
  if (zero && newSize > oldSize) memset(static_cast<char *>(data) + oldSize, 0, newSize - oldSize);
  return true;
}

void *ResizeMoving(void *data, size_t oldSize, size_t newSize, bool zero) {
  if (newSize > kMaxBlock) return nullptr;
  void *moved = realloc(data, newSize ? newSize : 1);
  if (moved && zero && newSize > oldSize) memset(static_cast<char *>(moved) + oldSize, 0, newSize - oldSize);
  return moved;
}

struct Block {
  void *data = nullptr;  // null while discarded
  size_t size = 0;
  bool moveable = false;
  bool discardable = false;
  unsigned lockCount = 0;
  uintptr_t handle = 0;  // of a moveable block
};

// Handle values of moveable blocks.
class HandleSpace {
 public:
  static constexpr size_t kSlots = size_t{1} << 20;
  static constexpr size_t kStride = 16;

  HandleSpace() {
    void *base = mmap(nullptr, kSlots * kStride, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    base_ = base == MAP_FAILED ? 0 : reinterpret_cast<uintptr_t>(base);
  }

  uintptr_t Take() {
    size_t slot;
    if (next_ < kSlots) {
      slot = next_++;
    } else if (!free_.empty()) {
      // Oldest first, so a stale handle is not soon a live one again.
      slot = free_.front();
      free_.pop_front();
    } else {
      return 0;
    }
    return base_ ? base_ + slot * kStride + 8 : 0;
  }

  void Give(uintptr_t handle) { free_.push_back((handle - base_ - 8) / kStride); }

 private:
  uintptr_t base_;
  size_t next_ = 0;
  std::deque<size_t> free_;
};

struct Heap {
  std::unordered_set<void *> blocks;
};

struct HeapBlock {
  Heap *heap;
  size_t size;
};

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::unique_ptr<Block>> byHandle;  // moveable
  std::unordered_map<uintptr_t, Block *> byAddress;                // data of every block
  HandleSpace handles;
  Heap processHeap;
  std::unordered_map<Heap *, std::unique_ptr<Heap>> heaps;
  std::unordered_map<uintptr_t, HeapBlock> heapBlocks;
};

Table &Memory() {
  static Table *table = new Table;
  return *table;
}

uintptr_t Key(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// The block of a handle; null with ERROR_INVALID_HANDLE.
Block *Find(Table &t, HGLOBAL handle) {
  auto moveable = t.byHandle.find(Key(handle));
  if (moveable != t.byHandle.end()) return moveable->second.get();
  auto fixed = t.byAddress.find(Key(handle));
  if (fixed != t.byAddress.end() && !fixed->second->moveable) return fixed->second;
  return Fail(ERROR_INVALID_HANDLE, nullptr);
}

HGLOBAL HandleOf(const Block *block) {
  return block->moveable ? reinterpret_cast<HGLOBAL>(block->handle) : static_cast<HGLOBAL>(block->data);
}

HGLOBAL Allocate(UINT flags, SIZE_T bytes) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  auto block = std::make_unique<Block>();
  block->moveable = flags & GMEM_MOVEABLE;
  block->discardable = flags & LMEM_DISCARDABLE;
  // A moveable block of no bytes starts out discarded; a fixed one gets a
  // byte so its address is its own.
  if (!block->moveable || bytes) {
    block->data = AllocateData(bytes, flags & GMEM_ZEROINIT);
    if (!block->data) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    block->size = block->moveable ? bytes : (bytes ? bytes : 1);
  }
  if (!block->moveable) {
    Block *raw = block.release();
    t.byAddress[Key(raw->data)] = raw;
    return raw->data;
  }
  block->handle = t.handles.Take();
  if (!block->handle) {
    free(block->data);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  if (block->data) t.byAddress[Key(block->data)] = block.get();
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(block->handle);
  t.byHandle[block->handle] = std::move(block);
  return handle;
}

// Points a block at the memory a resize moved it to; fails with
// ERROR_NOT_ENOUGH_MEMORY when the resize could not move it.
bool MoveBlock(Table &t, Block *block, void *moved, size_t size) {
  if (!moved) return Fail(ERROR_NOT_ENOUGH_MEMORY, false);
  t.byAddress.erase(Key(block->data));
  block->data = moved;
  block->size = size;
  t.byAddress[Key(moved)] = block;
  return true;
}

HGLOBAL Reallocate(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Block *block = Find(t, handle);
  if (!block) return nullptr;
  bool zero = flags & GMEM_ZEROINIT;
  if (flags & GMEM_MODIFY) {
    if (block->moveable) block->discardable = flags & LMEM_DISCARDABLE;
    return handle;
  }
  if (!block->moveable) {
    size_t size = bytes ? bytes : 1;
    if (ResizeInPlace(block->data, block->size, size, zero)) {
      block->size = size;
      return handle;
    }
    // A fixed block moves only when the caller allows it.
    void *moved = (flags & GMEM_MOVEABLE) ? ResizeMoving(block->data, block->size, size, zero) : nullptr;
    return MoveBlock(t, block, moved, size) ? moved : nullptr;
  }
  if (bytes == 0 && (flags & GMEM_MOVEABLE)) {
    // Discards the block; its handle stays valid.
    if (block->lockCount) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    if (block->data) {
      t.byAddress.erase(Key(block->data));
      free(block->data);
    }
    block->data = nullptr;
    block->size = 0;
    return handle;
  }
  if (!block->data) {
    block->data = AllocateData(bytes, zero);
    if (!block->data) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    block->size = bytes;
    t.byAddress[Key(block->data)] = block;
    return handle;
  }
  if (ResizeInPlace(block->data, block->size, bytes, zero)) {
    block->size = bytes;
    return handle;
  }
  // A locked block keeps its address unless the caller allows a move.
  void *moved = (!block->lockCount || (flags & GMEM_MOVEABLE)) ? ResizeMoving(block->data, block->size, bytes, zero) : nullptr;
  return MoveBlock(t, block, moved, bytes) ? handle : nullptr;
}

LPVOID Lock(HGLOBAL handle) {
  if (!handle) return nullptr;
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Block *block = Find(t, handle);
  if (!block) return nullptr;
  if (!block->moveable) return block->data;
  if (!block->data) return Fail(ERROR_DISCARDED, nullptr);
  if (block->lockCount < GMEM_LOCKCOUNT) ++block->lockCount;
  return block->data;
}

// GlobalUnlock of a fixed block succeeds; LocalUnlock of one fails.
BOOL Unlock(HGLOBAL handle, bool fixedIsLocked) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Block *block = Find(t, handle);
  if (!block) return FALSE;
  if (!block->moveable) {
    if (fixedIsLocked) return TRUE;
    return Fail(ERROR_NOT_LOCKED);
  }
  if (block->lockCount == 0) return Fail(ERROR_NOT_LOCKED);
  if (--block->lockCount) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL Free(HGLOBAL handle) {
  if (!handle) return nullptr;
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Block *block = Find(t, handle);
  if (!block) return handle;
  if (block->data) t.byAddress.erase(Key(block->data));
  free(block->data);
  if (block->moveable) {
    t.handles.Give(block->handle);
    t.byHandle.erase(block->handle);
  } else {
    delete block;
  }
  return nullptr;
}

SIZE_T Size(HGLOBAL handle) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Block *block = Find(t, handle);
  return block ? block->size : 0;
}

Heap *FindHeap(Table &t, HANDLE heap) {
  if (heap == &t.processHeap) return &t.processHeap;
  auto it = t.heaps.find(static_cast<Heap *>(heap));
  return it == t.heaps.end() ? nullptr : it->second.get();
}

// A block of a heap; null with ERROR_INVALID_PARAMETER.
HeapBlock *FindHeapBlock(Table &t, HANDLE heap, LPCVOID memory) {
  Heap *owner = FindHeap(t, heap);
  auto it = t.heapBlocks.find(Key(memory));
  if (!owner || it == t.heapBlocks.end() || it->second.heap != owner) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  return &it->second;
}

}  // namespace

size_t LiveMemoryBlocks() {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  size_t fixed = 0;
  for (const auto &entry : t.byAddress)
    if (!entry.second->moveable) ++fixed;
  return fixed + t.byHandle.size() + t.heapBlocks.size();
}

}  // namespace quiv

using namespace quiv;

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Allocate(uFlags, dwBytes); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return Reallocate(hMem, dwBytes, uFlags); }
LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem, true); }
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return Free(hMem); }
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return Size(hMem); }

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byAddress.find(Key(pMem));
  if (it == t.byAddress.end()) return Fail(ERROR_INVALID_HANDLE, nullptr);
  return HandleOf(it->second);
}

UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Block *block = Find(t, hMem);
  if (!block) return GMEM_INVALID_HANDLE;
  if (!block->moveable) return 0;
  return block->lockCount | (block->discardable ? GMEM_DISCARDABLE : 0) | (block->data ? 0 : GMEM_DISCARDED);
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Allocate(uFlags, uBytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return Reallocate(hMem, uBytes, uFlags); }
LPVOID WINAPI LocalLock(HLOCAL hMem) { return Lock(hMem); }
BOOL WINAPI LocalUnlock(HLOCAL hMem) { return Unlock(hMem, false); }
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return Free(hMem); }
SIZE_T WINAPI LocalSize(HLOCAL hMem) { return Size(hMem); }

HANDLE WINAPI GetProcessHeap(void) { return &Memory().processHeap; }

HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  auto heap = std::make_unique<Heap>();
  Heap *raw = heap.get();
  t.heaps[raw] = std::move(heap);
  return raw;
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.heaps.find(static_cast<Heap *>(hHeap));
  if (it == t.heaps.end()) {
    // The process heap is never destroyed.
    return Fail(ERROR_INVALID_HANDLE);
  }
  for (void *block : it->second->blocks) {
    t.heapBlocks.erase(Key(block));
    free(block);
  }
  t.heaps.erase(it);
  return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  Heap *heap = FindHeap(t, hHeap);
  if (!heap) return Fail(ERROR_INVALID_HANDLE, nullptr);
  void *data = AllocateData(dwBytes, dwFlags & HEAP_ZERO_MEMORY);
  if (!data) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  heap->blocks.insert(data);
  t.heapBlocks[Key(data)] = {heap, dwBytes};
  return data;
}

LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  HeapBlock *block = FindHeapBlock(t, hHeap, lpMem);
  if (!block) return nullptr;
  bool zero = dwFlags & HEAP_ZERO_MEMORY;
  if (ResizeInPlace(lpMem, block->size, dwBytes, zero)) {
    block->size = dwBytes;
    return lpMem;
  }
  if (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // The records are keyed by the old address: they are looked up before
  // the move, which may free it.
  HeapBlock moving = *block;
  const uintptr_t oldKey = Key(lpMem);
  auto oldEntry = moving.heap->blocks.find(lpMem);
  void *moved = ResizeMoving(lpMem, moving.size, dwBytes, zero);
  if (!moved) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  moving.size = dwBytes;
  t.heapBlocks.erase(oldKey);
  if (oldEntry != moving.heap->blocks.end()) moving.heap->blocks.erase(oldEntry);
  moving.heap->blocks.insert(moved);
  t.heapBlocks[Key(moved)] = moving;
  return moved;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  if (!lpMem) return TRUE;
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  HeapBlock *block = FindHeapBlock(t, hHeap, lpMem);
  if (!block) return FALSE;
  block->heap->blocks.erase(lpMem);
  t.heapBlocks.erase(Key(lpMem));
  free(lpMem);
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  Table &t = Memory();
  std::lock_guard<std::mutex> hold(t.lock);
  HeapBlock *block = FindHeapBlock(t, hHeap, lpMem);
  return block ? block->size : static_cast<SIZE_T>(-1);
}
