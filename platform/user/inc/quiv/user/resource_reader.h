// Resource templates (dialogs, menus, accelerators) read through a
// bounds-checked view: a read past the end yields zeros and marks the
// reader failed, so a damaged template is refused, never overrun.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "quiv/kernel/export.h"
#include "quiv/user/dialogs.h"

namespace quiv::user {

class ResourceReader {
 public:
  ResourceReader(const BYTE *data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  WORD Word() {
    WORD v = 0;
    Read(&v, 2);
    return v;
  }
  DWORD Dword() {
    DWORD v = 0;
    Read(&v, 4);
    return v;
  }
  short Short() { return short(Word()); }
  BYTE Byte() {
    BYTE v = 0;
    Read(&v, 1);
    return v;
  }
  std::u16string String() {
    std::u16string s;
    for (;;) {
      char16_t c = char16_t(Word());
      if (!ok_ || c == 0) return s;
      s += c;
    }
  }
  NameOrOrdinal Field() {
    NameOrOrdinal f;
    WORD first = Word();
    if (first == 0xFFFF) {
      f.ordinal = Word();
    } else if (first != 0) {
      f.name += char16_t(first);
      f.name += String();
    }
    return f;
  }
  void AlignDword() { pos_ = (pos_ + 3) & ~size_t(3); }
  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  void Seek(size_t pos) {
    if (pos > size_) ok_ = false;
    pos_ = pos;
  }
  std::vector<BYTE> Bytes(size_t n) {
    std::vector<BYTE> out(n);
    if (n) Read(out.data(), n);
    return out;
  }

 private:
  void Read(void *to, size_t n) {
    if (!ok_ || pos_ + n > size_) {
      ok_ = false;
      memset(to, 0, n);
      return;
    }
    memcpy(to, data_ + pos_, n);
    pos_ += n;
  }
  const BYTE *data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The bytes of a resource of a module (type RT_DIALOG, RT_MENU ...), the
// name a string in the caller's character set or a MAKEINTRESOURCE number.
QUIV_INTERNAL bool FindResourceData(HINSTANCE instance, const void *name, WORD type, bool unicode, const BYTE **data,
                                    size_t *size);

}  // namespace quiv::user
