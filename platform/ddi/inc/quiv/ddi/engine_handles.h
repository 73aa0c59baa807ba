// The engine's handles (surfaces, palettes, modules): small numbers that
// name objects of one kind. A handle of one kind is not found as another.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "quiv/kernel/export.h"

namespace quiv::ddi {

enum class HandleKind : uintptr_t { kSurface = 1, kPalette = 2, kModule = 3 };

class QUIV_INTERNAL EngineHandles {
 public:
  static EngineHandles &Get();

  // A new handle for an object; never 0.
  uintptr_t Insert(HandleKind kind, std::shared_ptr<void> object);
  std::shared_ptr<void> Find(HandleKind kind, uintptr_t handle);
  bool Remove(HandleKind kind, uintptr_t handle);

 private:
  struct Entry {
    HandleKind kind;
    std::shared_ptr<void> object;
  };
  std::mutex lock_;
  std::unordered_map<uintptr_t, Entry> entries_;
  uintptr_t next_ = 0x1000;
};

template <class T>
std::shared_ptr<T> FindHandle(HandleKind kind, const void *handle) {
  return std::static_pointer_cast<T>(EngineHandles::Get().Find(kind, reinterpret_cast<uintptr_t>(handle)));
}

}  // namespace quiv::ddi
