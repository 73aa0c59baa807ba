// Thread local storage slots (TlsAlloc and its kin).
//
// A slot freed and allocated again must read as NULL in every thread, as
// on Windows: each value is stored with the generation of its slot.

#include <windows.h>

#include <mutex>

#include "quiv/kernel/errors.h"

using quiv::Fail;

namespace {

constexpr DWORD kSlots = 1088;  // TLS_MINIMUM_AVAILABLE plus the expansion slots

struct Slots {
  std::mutex lock;
  bool used[kSlots] = {};
  uint32_t generation[kSlots] = {};
};

Slots &Table() {
  static auto *slots = new Slots;
  return *slots;
}

struct Cell {
  uint32_t generation;
  void *value;
};
thread_local Cell t_cells[kSlots];

}  // namespace

DWORD WINAPI TlsAlloc(void) {
  Slots &t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  for (DWORD i = 0; i < kSlots; ++i)
    if (!t.used[i]) {
      t.used[i] = true;
      __atomic_add_fetch(&t.generation[i], 1, __ATOMIC_RELEASE);
      return i;
    }
  return Fail(ERROR_NO_MORE_ITEMS, TLS_OUT_OF_INDEXES);
}

LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
  if (dwTlsIndex >= kSlots) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  // Success clears the last error, so that a NULL value can be told apart.
  SetLastError(ERROR_SUCCESS);
  const Cell &cell = t_cells[dwTlsIndex];
  return cell.generation == __atomic_load_n(&Table().generation[dwTlsIndex], __ATOMIC_ACQUIRE) ? cell.value : nullptr;
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  if (dwTlsIndex >= kSlots) return Fail(ERROR_INVALID_PARAMETER);
  t_cells[dwTlsIndex] = {__atomic_load_n(&Table().generation[dwTlsIndex], __ATOMIC_ACQUIRE), lpTlsValue};
  return TRUE;
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
  Slots &t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  if (dwTlsIndex >= kSlots || !t.used[dwTlsIndex]) return Fail(ERROR_INVALID_PARAMETER);
  t.used[dwTlsIndex] = false;
  __atomic_add_fetch(&t.generation[dwTlsIndex], 1, __ATOMIC_RELEASE);
  return TRUE;
}
