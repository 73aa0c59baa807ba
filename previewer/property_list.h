// The properties of a previewed job and of each of its pages, read from the
// typed records of the spool segments (the job ticket and the page
// records): keys looked up without regard to case, each value with the
// file offset it was read from, so that an edited flag or integer can be
// written back in place.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum PropertyKind : BYTE {
  kPropertyFlag = 0,
  kPropertyInteger = 1,
  kPropertyReal = 2,
  kPropertyString = 3,      // 8-bit text
  kPropertyWideString = 4,  // UTF-16 text, made 8-bit on first read
};

struct PropertyEntry {
  std::string key;  // at most 32 bytes
  PropertyKind kind = kPropertyFlag;
  LONG lValue = 0;         // flags and integers
  double dValue = 0;       // reals
  std::string text;        // strings: at most 256 bytes as read
  DWORD dwFileOffset = 0;  // where a flag's or integer's value lies
  BOOL bChanged = FALSE;
};

class PropertyList {
 public:
  static constexpr size_t kDocumentEntries = 64;
  static constexpr size_t kPageEntries = 16;

  explicit PropertyList(size_t cMaxEntries) : m_cMax(cMaxEntries) {}

  // Adds an entry; entries beyond the list's capacity are dropped.
  void Add(PropertyEntry entry);
  // The entry of a key, whatever its case, or nullptr.
  PropertyEntry *Find(const char *pszKey);
  const PropertyEntry *Find(const char *pszKey) const;
  // A flag's or integer's value (a real's, truncated); 0 when missing.
  LONG GetInteger(const char *pszKey) const;
  double GetReal(const char *pszKey) const;
  // A string's text in the ANSI code page; empty when missing.
  std::string GetString(const char *pszKey);

  const std::vector<PropertyEntry> &Entries() const { return m_entries; }

 private:
  size_t m_cMax;
  std::vector<PropertyEntry> m_entries;
};

// Reads the entries of a typed record into a list: `pbAt` points at the
// record's four counts (behind its type byte), `pbEnd` is the end of the
// mapped view and `pbView` its start (for the values' file offsets). Sizes
// are fixed point times 10000 in format version 7 and doubles in version 6.
// Returns the bytes the record takes, or 0 when it runs past the view.
size_t ReadTypedRecord(const BYTE *pbAt, const BYTE *pbEnd, const BYTE *pbView, DWORD dwVersion, PropertyList &list);
