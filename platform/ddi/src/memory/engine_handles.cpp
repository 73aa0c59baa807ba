// The engine's handle table.
#include "quiv/ddi/engine_handles.h"

namespace quiv::ddi {

// Maps integer handles to shared objects tagged with a kind, with one mutex around each insert,
// lookup and removal, so that a handle passed with the wrong kind is treated like one that does
// not exist.
EngineHandles &EngineHandles::Get() {
  static EngineHandles *table = new EngineHandles;
  return *table;
}

uintptr_t EngineHandles::Insert(HandleKind kind, std::shared_ptr<void> object) {
  std::lock_guard<std::mutex> hold(lock_);
  uintptr_t handle = next_;
  next_ += 4;
  entries_[handle] = {kind, std::move(object)};
  return handle;
}

std::shared_ptr<void> EngineHandles::Find(HandleKind kind, uintptr_t handle) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.kind != kind) return nullptr;
  // The returned copy shares ownership, so a caller can go on using the object after another
  // thread removes the handle.
  return it->second.object;
}

bool EngineHandles::Remove(HandleKind kind, uintptr_t handle) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.kind != kind) return false;
  entries_.erase(it);
  return true;
}

}  // namespace quiv::ddi
