// Property lists and the reader of the segments' typed records.
#include "property_list.h"

#include <algorithm>
#include <cstring>

namespace {

// A longer key is cut, not refused: a key of 40 bytes is stored as its first 32, and a lookup has
// to use those 32.
constexpr size_t kMostKeyBytes = 32;
constexpr size_t kMostTextBytes = 256;
// Any other kind byte in a record is taken as 8-bit text.
constexpr BYTE kUtf16Text = 1;

bool SameKey(const std::string &key, const char *pszKey) { return lstrcmpiA(key.c_str(), pszKey) == 0; }

// A cursor over the view that never reads past its end.
class Cursor {
 public:
  Cursor(const BYTE *pbAt, const BYTE *pbEnd) : m_pb(pbAt), m_pbEnd(pbEnd) {}
  // Compares cb with the bytes left instead of adding it to the pointer, so a length such as
  // 0xFFFFFFFF in a record cannot wrap the address.
  bool Has(size_t cb) const { return m_pb <= m_pbEnd && size_t(m_pbEnd - m_pb) >= cb; }
  bool Byte(BYTE &b) {
    if (!Has(1)) return false;
    b = *m_pb++;
    return true;
  }
  bool Dword(DWORD &d) {
    if (!Has(4)) return false;
    // Copied because keys of any length come before the values, which may therefore lie at
    // unaligned addresses.
    std::memcpy(&d, m_pb, 4);
    m_pb += 4;
    return true;
  }
  bool Bytes(size_t cb, const BYTE *&pb) {
    if (!Has(cb)) return false;
    pb = m_pb;
    m_pb += cb;
    return true;
  }
  const BYTE *At() const { return m_pb; }

 private:
  const BYTE *m_pb;
  const BYTE *m_pbEnd;
};

bool ReadKey(Cursor &cursor, std::string &key) {
  DWORD cb;
  const BYTE *pb;
  if (!cursor.Dword(cb) || !cursor.Bytes(cb, pb)) return false;
  // The cursor has already passed all cb bytes, so the value behind a cut key is still found.
  key.assign(reinterpret_cast<const char *>(pb), std::min<size_t>(cb, kMostKeyBytes));
  return true;
}

}  // namespace

void PropertyList::Add(PropertyEntry entry) {
  if (m_entries.size() < m_cMax) m_entries.push_back(std::move(entry));
}

PropertyEntry *PropertyList::Find(const char *pszKey) {
  // With duplicate keys the first entry added wins.
  for (PropertyEntry &entry : m_entries)
    if (SameKey(entry.key, pszKey)) return &entry;
  return nullptr;
}

const PropertyEntry *PropertyList::Find(const char *pszKey) const { return const_cast<PropertyList *>(this)->Find(pszKey); }

LONG PropertyList::GetInteger(const char *pszKey) const {
  const PropertyEntry *entry = Find(pszKey);
  if (!entry) return 0;
  return entry->kind == kPropertyReal ? static_cast<LONG>(entry->dValue) : entry->lValue;
}

double PropertyList::GetReal(const char *pszKey) const {
  const PropertyEntry *entry = Find(pszKey);
  if (!entry) return 0;
  return entry->kind == kPropertyReal ? entry->dValue : entry->lValue;
}

// Not const, because a wide string is converted in place and stays converted.
std::string PropertyList::GetString(const char *pszKey) {
  PropertyEntry *entry = Find(pszKey);
  if (!entry) return {};
  if (entry->kind == kPropertyWideString) {
    // Turned into the ANSI code page the first time it is read.
    std::vector<WCHAR> wide(entry->text.size() / sizeof(WCHAR));
    std::memcpy(wide.data(), entry->text.data(), wide.size() * sizeof(WCHAR));
    std::string narrow;
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and an empty text leaves `narrow` empty.
    const int cb = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (cb > 0) {
      narrow.resize(size_t(cb));
      WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), narrow.data(), cb, nullptr, nullptr);
    }
    entry->text = narrow;
    entry->kind = kPropertyString;
  }
  return entry->kind == kPropertyString ? entry->text : std::string();
}

// Four count bytes come first, then the groups in fixed order: flags, integers, reals, strings.
// When a later entry is cut short the result is 0, but the entries read before it stay in the
// list.
size_t ReadTypedRecord(const BYTE *pbAt, const BYTE *pbEnd, const BYTE *pbView, DWORD dwVersion, PropertyList &list) {
  Cursor cursor(pbAt, pbEnd);
  BYTE counts[4];
  for (BYTE &count : counts)
    if (!cursor.Byte(count)) return 0;
  for (int group = 0; group < 4; ++group) {
    for (BYTE i = 0; i < counts[group]; ++i) {
      PropertyEntry entry;
      if (!ReadKey(cursor, entry.key)) return 0;
      if (group < 2) {
        entry.kind = group == 0 ? kPropertyFlag : kPropertyInteger;
        // Taken before the value is read, so it points at the value and not behind it.
        entry.dwFileOffset = static_cast<DWORD>(cursor.At() - pbView);
        DWORD value;
        if (!cursor.Dword(value)) return 0;
        entry.lValue = static_cast<LONG>(value);
      } else if (group == 2) {
        entry.kind = kPropertyReal;
        if (dwVersion >= 7) {
          DWORD value;
          if (!cursor.Dword(value)) return 0;
          // The cast to LONG keeps the sign: 0xFFFF9E58 is -25000 and gives -2.5.
          entry.dValue = static_cast<LONG>(value) * 0.0001;
        } else {
          const BYTE *pb;
          if (!cursor.Bytes(sizeof(double), pb)) return 0;
          std::memcpy(&entry.dValue, pb, sizeof(double));
        }
      } else {
        BYTE kind;
        DWORD cb;
        const BYTE *pb;
        if (!cursor.Byte(kind) || !cursor.Dword(cb) || !cursor.Bytes(cb, pb)) return 0;
        entry.kind = kind == kUtf16Text ? kPropertyWideString : kPropertyString;
        size_t kept = std::min<size_t>(cb, kMostTextBytes);
        // Keeps whole UTF-16 units: of 5 bytes, 4 stay.
        if (entry.kind == kPropertyWideString) kept &= ~size_t(1);
        entry.text.assign(reinterpret_cast<const char *>(pb), kept);
      }
      list.Add(std::move(entry));
    }
  }
  // Counts cut and dropped bytes too, so the caller lands on the next record.
  return static_cast<size_t>(cursor.At() - pbAt);
}
