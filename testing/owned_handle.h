// A handle a test owns, closed when the owner goes, whatever path the test
// leaves by (a failed ASSERT included):
//   OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
//   OwnedKey key;
//   RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, key.Receive());
//   OwnedObject<HBITMAP> bitmap(CreateBitmap(2, 2, 1, 24, nullptr));
//   OwnedDC dc(CreateCompatibleDC(nullptr));  // declared after what it selects
#pragma once

#include <windows.h>
#include <winspool.h>

#include <utility>

namespace quiv::testing {

// Traits name the handle type, the value that owns nothing and the close.
template <class Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() { Reset(); }
  Owned(Owned &&other) noexcept : handle_(other.Release()) {}
  Owned &operator=(Owned &&other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;

  Handle get() const { return handle_; }
  operator Handle() const { return handle_; }
  explicit operator bool() const { return Traits::Owns(handle_); }

  // Closes what is owned and hands out the place an API call stores a new
  // handle in.
  Handle *Receive() {
    Reset();
    return &handle_;
  }
  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(handle_, Traits::None()); }
  // Closes what is owned and owns the handle given.
  void Reset(Handle handle = Traits::None()) {
    if (Traits::Owns(handle_)) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::None();
};

// Kernel objects, files, pipes: CreateFile's INVALID_HANDLE_VALUE and the
// others' NULL both own nothing.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static HANDLE None() { return nullptr; }
  static bool Owns(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct KeyTraits {
  using Handle = HKEY;
  static HKEY None() { return nullptr; }
  static bool Owns(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct ModuleTraits {
  using Handle = HMODULE;
  static HMODULE None() { return nullptr; }
  static bool Owns(HMODULE h) { return h != nullptr; }
  static void Close(HMODULE h) { FreeLibrary(h); }
};
struct PrinterTraits {
  using Handle = HANDLE;
  static HANDLE None() { return nullptr; }
  static bool Owns(HANDLE h) { return h != nullptr; }
  static void Close(HANDLE h) { ClosePrinter(h); }
};

// GDI: a DC goes with DeleteDC, every other object with DeleteObject (a DC
// that still selects an object must go first).
struct DcTraits {
  using Handle = HDC;
  static HDC None() { return nullptr; }
  static bool Owns(HDC h) { return h != nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
template <class Object>
struct GdiObjectTraits {
  using Handle = Object;
  static Object None() { return nullptr; }
  static bool Owns(Object h) { return h != nullptr; }
  static void Close(Object h) { DeleteObject(h); }
};

using OwnedHandle = Owned<KernelHandleTraits>;
using OwnedKey = Owned<KeyTraits>;
using OwnedModule = Owned<ModuleTraits>;
using OwnedPrinter = Owned<PrinterTraits>;
using OwnedDC = Owned<DcTraits>;
template <class Object = HGDIOBJ>
using OwnedObject = Owned<GdiObjectTraits<Object>>;

}  // namespace quiv::testing
