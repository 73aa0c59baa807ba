// The handle table and the handle functions of kernel32.

#include "quiv/kernel/handles.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "quiv/kernel/errors.h"

namespace quiv {

KernelObject::~KernelObject() = default;

namespace {

constexpr size_t kMaxHandles = (1u << 24) / 4;

struct Slot {
  ObjectRef object;
  DWORD access = 0;
  DWORD flags = 0;
};

struct HandleTable {
  std::mutex lock;
  std::vector<Slot> slots{1};  // slot 0 stands for NULL and is never used
  // Free slots below slots.size() as a min-heap, so the lowest comes first
  // in logarithmic time. A slot taken by InsertHandleAt stays in it until
  // it comes to the top, and is skipped there.
  std::vector<size_t> free;

  void PushFree(size_t index) {
    free.push_back(index);
    std::push_heap(free.begin(), free.end(), std::greater<size_t>());
  }
  // The lowest free slot, or 0 when none.
  size_t PopFree() {
    while (!free.empty()) {
      std::pop_heap(free.begin(), free.end(), std::greater<size_t>());
      size_t index = free.back();
      free.pop_back();
      if (!slots[index].object) return index;
    }
    return 0;
  }
};

HandleTable &Table() {
  // Never destroyed: objects may be closed from other static destructors.
  static HandleTable *table = new HandleTable;
  return *table;
}

size_t SlotIndex(HANDLE handle) {
  auto value = reinterpret_cast<UINT_PTR>(handle);
  if (value == 0 || (value & 3) != 0 || value >= (1u << 24)) return 0;
  return value / 4;
}

// The slot of a handle in use, or null with ERROR_INVALID_HANDLE. The
// caller holds the table's lock.
Slot *UsedSlot(HandleTable &table, HANDLE handle) {
  size_t index = SlotIndex(handle);
  if (index == 0 || index >= table.slots.size() || !table.slots[index].object) return Fail(ERROR_INVALID_HANDLE, nullptr);
  return &table.slots[index];
}

}  // namespace

HANDLE InsertHandle(ObjectRef object, DWORD access, DWORD flags) {
  HandleTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  // Lowest free slot first, as Windows hands out handle values.
  size_t index = table.PopFree();
  if (index == 0) {
    if (table.slots.size() >= kMaxHandles) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    index = table.slots.size();
    table.slots.emplace_back();
  }
  table.slots[index] = Slot{std::move(object), access, flags};
  return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(index * 4));
}

bool InsertHandleAt(HANDLE handle, ObjectRef object, DWORD access, DWORD flags) {
  HandleTable &table = Table();
  size_t index = SlotIndex(handle);
  if (index == 0) return false;
  std::lock_guard<std::mutex> hold(table.lock);
  if (index < table.slots.size() && table.slots[index].object) return false;
  while (table.slots.size() <= index) {
    if (table.slots.size() < index) table.PushFree(table.slots.size());
    table.slots.emplace_back();
  }
  table.slots[index] = Slot{std::move(object), access, flags};
  return true;
}

ObjectRef ReferenceHandle(HANDLE handle, DWORD *access) {
  HandleTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  Slot *slot = UsedSlot(table, handle);
  if (!slot) return nullptr;
  if (access) *access = slot->access;
  return slot->object;
}

bool RemoveHandle(HANDLE handle, ObjectRef *object) {
  HandleTable &table = Table();
  size_t index = SlotIndex(handle);
  ObjectRef removed;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    if (!UsedSlot(table, handle)) return false;
    if (table.slots[index].flags & HANDLE_FLAG_PROTECT_FROM_CLOSE) return Fail(ERROR_INVALID_HANDLE, false);
    removed = std::move(table.slots[index].object);
    table.slots[index] = Slot{};
    table.PushFree(index);
  }
  // The object may be destroyed here, outside the table's lock.
  if (object) *object = std::move(removed);
  return true;
}

bool GetHandleFlags(HANDLE handle, DWORD *flags) {
  HandleTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  Slot *slot = UsedSlot(table, handle);
  if (!slot) return false;
  *flags = slot->flags;
  return true;
}

bool SetHandleFlags(HANDLE handle, DWORD mask, DWORD flags) {
  HandleTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  Slot *slot = UsedSlot(table, handle);
  if (!slot) return false;
  DWORD known = mask & (HANDLE_FLAG_INHERIT | HANDLE_FLAG_PROTECT_FROM_CLOSE);
  slot->flags = (slot->flags & ~known) | (flags & known);
  return true;
}

void ForEachHandle(const std::function<void(const HandleInfo &)> &visit) {
  std::vector<HandleInfo> snapshot;
  {
    HandleTable &table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (size_t i = 1; i < table.slots.size(); ++i) {
      const Slot &slot = table.slots[i];
      if (slot.object)
        snapshot.push_back({reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(i * 4)), slot.object, slot.access, slot.flags});
    }
  }
  for (const HandleInfo &info : snapshot) visit(info);
}

}  // namespace quiv

using namespace quiv;

BOOL WINAPI CloseHandle(HANDLE hObject) {
  // Closing a pseudo handle does nothing and succeeds.
  if (hObject == CurrentProcessPseudoHandle() || hObject == CurrentThreadPseudoHandle()) return TRUE;
  return RemoveHandle(hObject) ? TRUE : FALSE;
}

BOOL WINAPI GetHandleInformation(HANDLE hObject, LPDWORD lpdwFlags) {
  if (!lpdwFlags) return Fail(ERROR_INVALID_PARAMETER);
  return GetHandleFlags(hObject, lpdwFlags) ? TRUE : FALSE;
}

BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags) {
  return SetHandleFlags(hObject, dwMask, dwFlags) ? TRUE : FALSE;
}
