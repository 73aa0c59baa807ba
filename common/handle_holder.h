// A handle the system's code holds, closed when the holder goes, on every
// path out of the function:
//   CPrinterHolder printer;
//   if (!OpenPrinterW(pszPrinter, printer.Receive(), nullptr)) return FALSE;
//   CRegKeyHolder key;
//   if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
#pragma once

#include <windows.h>
#include <winspool.h>

template <class TTraits>
class CHandleHolder {
 public:
  typedef typename TTraits::Handle Handle;

  CHandleHolder() : m_h(TTraits::None()) {}
  explicit CHandleHolder(Handle h) : m_h(h) {}
  ~CHandleHolder() { Close(); }
  CHandleHolder(const CHandleHolder &) = delete;
  CHandleHolder &operator=(const CHandleHolder &) = delete;

  Handle Get() const { return m_h; }
  operator Handle() const { return m_h; }
  bool IsOpen() const { return TTraits::Owns(m_h); }

  // Closes what is held and hands out the place an API call stores a new
  // handle in.
  Handle *Receive() {
    Close();
    return &m_h;
  }
  // Closes what is held and holds the handle given.
  void Attach(Handle h) {
    Close();
    m_h = h;
  }
  // Gives the handle up without closing it.
  Handle Detach() {
    Handle h = m_h;
    m_h = TTraits::None();
    return h;
  }
  void Close() {
    if (TTraits::Owns(m_h)) TTraits::Close(m_h);
    m_h = TTraits::None();
  }

 private:
  Handle m_h;
};

// Files and kernel objects: CreateFile's INVALID_HANDLE_VALUE and the
// others' NULL both hold nothing.
struct CKernelHandleTraits {
  typedef HANDLE Handle;
  static HANDLE None() { return nullptr; }
  static bool Owns(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct CRegKeyTraits {
  typedef HKEY Handle;
  static HKEY None() { return nullptr; }
  static bool Owns(HKEY h) { return h != nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct CPrinterTraits {
  typedef HANDLE Handle;
  static HANDLE None() { return nullptr; }
  static bool Owns(HANDLE h) { return h != nullptr; }
  static void Close(HANDLE h) { ClosePrinter(h); }
};
struct CFindTraits {
  typedef HANDLE Handle;
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static bool Owns(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(HANDLE h) { FindClose(h); }
};

typedef CHandleHolder<CKernelHandleTraits> CFileHolder;
typedef CHandleHolder<CRegKeyTraits> CRegKeyHolder;
typedef CHandleHolder<CPrinterTraits> CPrinterHolder;
typedef CHandleHolder<CFindTraits> CFindHolder;
