// Global atoms: one table for every process of the machine, in the shared
// segment run/atoms of the root. Names are matched without regard to case;
// an atom stays until deleted as often as it was added, as on Windows
// (not when the processes that added it end), or until the machine starts
// again: the table of an earlier start is cleared.

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/run_segment.h"
#include "quiv/kernel/unicode.h"
#include "quiv/kernel/waitable.h"

namespace quiv {

namespace {

constexpr uint32_t kMagic = 0x4d545151;
constexpr uint32_t kSlots = 0x10000 - MAXINTATOM;
constexpr uint32_t kBuckets = 1024;
constexpr size_t kMaxName = 255;

struct AtomSlot {
  uint32_t refs;  // 0: free
  uint32_t next;  // slot + 1 of the next in the bucket
  uint32_t length;
  char16_t name[kMaxName];
};

struct AtomTable {
  RunSegmentHeader header;
  SyncLock lock;
  uint32_t buckets[kBuckets];
  AtomSlot slots[kSlots];
};

static_assert(offsetof(AtomTable, lock) == kRunSegmentLockOffset);

constexpr RunSegmentKind kTableKind = {"atoms", 0x4d545151, 2, sizeof(AtomTable), sizeof(AtomTable), false};

uint32_t Bucket(std::u16string_view name) {
  uint32_t h = 2166136261u;
  for (char16_t c : name) {
    h ^= UpcaseChar(c);
    h *= 16777619u;
  }
  return h % kBuckets;
}

// Relinks the buckets from the slots in use, after a process died inside
// the lock or left the table unshared; slots that make no sense are freed.
void RestoreTable(AtomTable *t) {
  memset(t->buckets, 0, sizeof t->buckets);
  for (uint32_t i = 0; i < kSlots; ++i) {
    AtomSlot &s = t->slots[i];
    if (!s.refs) continue;
    if (s.length == 0 || s.length > kMaxName) {
      memset(&s, 0, sizeof s);
      continue;
    }
    uint32_t &bucket = t->buckets[Bucket(std::u16string_view(s.name, s.length))];
    s.next = bucket;
    bucket = i + 1;
  }
}

AtomTable *TableOfMachine() {
  static std::mutex lock;
  static auto *tables = new std::map<std::string, AtomTable *>;
  const std::string &root = CurrentMachine().root;
  std::lock_guard<std::mutex> hold(lock);
  auto it = tables->find(root);
  if (it != tables->end()) return it->second;
  int fd = -1;
  void *base = OpenRunSegment(
      root, kTableKind, MachineStartStamp(),
      [](void *at, RunSegmentState state) {
        auto *t = static_cast<AtomTable *>(at);
        if (state == RunSegmentState::Shared) return;
        // Nobody holds the lock of a table nobody has open.
        t->lock.Init(true);
        if (state == RunSegmentState::Unshared) RestoreTable(t);
      },
      &fd);
  if (!base) return nullptr;
  auto *table = static_cast<AtomTable *>(base);
  (*tables)[root] = table;
  return table;
}

void LockTable(AtomTable *t) {
  t->lock.Lock();
  if (t->lock.TakeRecovery()) RestoreTable(t);
}

// The integer atom a name stands for ("#123", or a MAKEINTATOM pointer):
// 1 and up, 0 for a string name, -1 for an invalid integer.
int IntegerAtom(std::u16string_view name) {
  if (name.size() < 2 || name[0] != u'#') return 0;
  uint32_t value = 0;
  for (char16_t c : name.substr(1)) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
    if (value >= MAXINTATOM) return -1;
  }
  return value == 0 ? -1 : int(value);
}

uint32_t FindLocked(AtomTable *t, std::u16string_view name) {
  for (uint32_t link = t->buckets[Bucket(name)]; link; link = t->slots[link - 1].next) {
    const AtomSlot &s = t->slots[link - 1];
    if (EqualsNoCase(std::u16string_view(s.name, s.length), name)) return link;
  }
  return 0;
}

bool IsPointerAtom(const void *text) { return reinterpret_cast<UINT_PTR>(text) < 0x10000; }

ATOM AddOrFind(std::u16string_view name, bool add) {
  int integer = IntegerAtom(name);
  if (integer < 0) return Fail<ATOM>(ERROR_INVALID_PARAMETER);
  if (integer > 0) return static_cast<ATOM>(integer);
  if (name.empty() || name.size() > kMaxName) return Fail<ATOM>(ERROR_INVALID_PARAMETER);
  AtomTable *t = TableOfMachine();
  if (!t) return Fail<ATOM>(ERROR_NOT_ENOUGH_MEMORY);
  LockTable(t);
  uint32_t link = FindLocked(t, name);
  if (link && add) t->slots[link - 1].refs++;
  if (!link && add) {
    for (uint32_t i = 0; i < kSlots; ++i) {
      AtomSlot &s = t->slots[i];
      if (s.refs) continue;
      // In use once it counts, with its name in place.
      s.length = static_cast<uint32_t>(name.size());
      std::copy(name.begin(), name.end(), s.name);
      uint32_t &bucket = t->buckets[Bucket(name)];
      s.next = bucket;
      s.refs = 1;
      bucket = i + 1;
      link = i + 1;
      break;
    }
  }
  t->lock.Unlock();
  if (!link) return Fail<ATOM>(add ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
  return static_cast<ATOM>(MAXINTATOM + link - 1);
}

// The name of an atom, or an error.
DWORD NameOf(ATOM atom, std::u16string *name) {
  if (atom == 0) return ERROR_INVALID_PARAMETER;
  if (atom < MAXINTATOM) {
    *name = u"#" + Utf16FromUtf8(std::to_string(atom));
    return ERROR_SUCCESS;
  }
  AtomTable *t = TableOfMachine();
  if (!t) return ERROR_NOT_ENOUGH_MEMORY;
  LockTable(t);
  const AtomSlot &s = t->slots[atom - MAXINTATOM];
  DWORD error = s.refs ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  if (s.refs) name->assign(s.name, s.length);
  t->lock.Unlock();
  return error;
}

// Copies a name as GlobalGetAtomName does: cut to the buffer with
// ERROR_MORE_DATA and 0 when it does not fit.
template <class Char>
UINT CopyName(const std::basic_string<Char> &name, Char *buffer, int size) {
  if (!buffer || size <= 0) return Fail(ERROR_MORE_DATA, 0);
  size_t n = std::min(name.size(), size_t(size - 1));
  std::copy(name.begin(), name.begin() + n, buffer);
  buffer[n] = 0;
  if (n < name.size()) return Fail(ERROR_MORE_DATA, 0);
  return static_cast<UINT>(n);
}

std::u16string PointerAtomName(const void *text) {
  return u"#" + Utf16FromUtf8(std::to_string(reinterpret_cast<UINT_PTR>(text)));
}

}  // namespace

}  // namespace quiv

using namespace quiv;

ATOM WINAPI GlobalAddAtomW(LPCWSTR lpString) {
  if (IsPointerAtom(lpString)) return AddOrFind(PointerAtomName(lpString), true);
  return AddOrFind(WideArg(lpString), true);
}

ATOM WINAPI GlobalAddAtomA(LPCSTR lpString) {
  if (IsPointerAtom(lpString)) return AddOrFind(PointerAtomName(lpString), true);
  return AddOrFind(Utf16FromAnsi(lpString), true);
}

ATOM WINAPI GlobalFindAtomW(LPCWSTR lpString) {
  if (IsPointerAtom(lpString)) return AddOrFind(PointerAtomName(lpString), false);
  return AddOrFind(WideArg(lpString), false);
}

ATOM WINAPI GlobalFindAtomA(LPCSTR lpString) {
  if (IsPointerAtom(lpString)) return AddOrFind(PointerAtomName(lpString), false);
  return AddOrFind(Utf16FromAnsi(lpString), false);
}

UINT WINAPI GlobalGetAtomNameW(ATOM nAtom, LPWSTR lpBuffer, int nSize) {
  std::u16string name;
  DWORD error = NameOf(nAtom, &name);
  if (error != ERROR_SUCCESS) return Fail<UINT>(error);
  return CopyName(name, lpBuffer, nSize);
}

UINT WINAPI GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize) {
  std::u16string name;
  DWORD error = NameOf(nAtom, &name);
  if (error != ERROR_SUCCESS) return Fail<UINT>(error);
  return CopyName(AnsiFromUtf16(name), lpBuffer, nSize);
}

ATOM WINAPI GlobalDeleteAtom(ATOM nAtom) {
  if (nAtom < MAXINTATOM) return 0;
  AtomTable *t = TableOfMachine();
  if (!t) return nAtom;
  LockTable(t);
  AtomSlot &s = t->slots[nAtom - MAXINTATOM];
  bool found = s.refs != 0;
  if (found && --s.refs == 0) {
    uint32_t *link = &t->buckets[Bucket(std::u16string_view(s.name, s.length))];
    while (*link && *link != uint32_t(nAtom - MAXINTATOM + 1)) link = &t->slots[*link - 1].next;
    if (*link) *link = s.next;
    memset(&s, 0, sizeof s);
  }
  t->lock.Unlock();
  if (!found) return Fail(ERROR_INVALID_HANDLE, nAtom);
  return 0;
}
