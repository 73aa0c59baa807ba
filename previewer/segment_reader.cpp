// The spool segment reader: waits for each segment to be complete, maps it
// read-only and follows the chain of next-segment names.
#include "segment_reader.h"

#include <strsafe.h>

#include <cstring>

#include "pdl_format.h"

namespace {

// Also the shortest time an open can take, since a file's size must be seen unchanged over one
// such pause.
constexpr DWORD kPollMilliseconds = 250;
const HRESULT kBadHeader = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

DWORD ReadDword(const BYTE *p) {
  DWORD value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A next-segment name the chain may follow: a plain file name that fits
// the entry, never a path or a way out of the folder.
bool IsPlainSegmentName(const CHAR *pszName, size_t cchName) {
  // Leaves room for the terminator: with 16 bytes in the entry, the longest name is 15 characters.
  if (cchName >= sizeof(SegmentEntry{}.szNextName)) return false;
  for (size_t i = 0; i < cchName; ++i) {
    if (pszName[i] == '\\' || pszName[i] == '/' || pszName[i] == ':') return false;
    // Two dots in a row are refused anywhere in the name; single dots, as before an extension,
    // pass.
    if (pszName[i] == '.' && i + 1 < cchName && pszName[i + 1] == '.') return false;
  }
  // An empty name passes as well, because it marks the end of the chain.
  return true;
}

}  // namespace

// Polls until the size is non-zero and the same twice running, and only then reads the header for
// the complete flag. As cbLast starts at 0, the first round never succeeds, so a stop event that
// is already set is noticed even for a finished file.
HRESULT SegmentList::WaitUntilComplete(HANDLE hFile) {
  if (GetFileType(hFile) != FILE_TYPE_DISK) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  DWORD cbLast = 0;
  for (;;) {
    const DWORD cbFile = GetFileSize(hFile, nullptr);
    if (cbFile != 0 && cbFile != INVALID_FILE_SIZE && cbFile == cbLast) {
      BYTE header[pdl::kHeaderSize];
      DWORD cbRead = 0;
      // Each round rewinds first, because the read of an earlier round has moved the file pointer.
      if (SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) == 0 && ReadFile(hFile, header, sizeof header, &cbRead, nullptr) &&
          cbRead == sizeof header && (ReadDword(header + pdl::kFlagsOffset) & pdl::kSegmentComplete))
        return S_OK;
    }
    cbLast = cbFile;
    if (m_hStop) {
      // The wait on the event doubles as the pause between polls, so a cancel takes effect at once
      // and not after the interval.
      if (WaitForSingleObject(m_hStop, kPollMilliseconds) == WAIT_OBJECT_0) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    } else {
      Sleep(kPollMilliseconds);
    }
  }
}

// The file handle stays open, so the entry can be mapped again later. Clearing the fields makes a
// second call do nothing.
void SegmentList::Unmap(SegmentEntry &entry) {
  if (entry.pbView) UnmapViewOfFile(entry.pbView);
  if (entry.hMapping) CloseHandle(entry.hMapping);
  entry.pbView = nullptr;
  entry.hMapping = nullptr;
  entry.cbView = 0;
}

// Reuses a view that is still mapped, otherwise waits and maps. The caller keeps ownership of the
// file handle on failure; only the view and the mapping are released here.
HRESULT SegmentList::Map(SegmentEntry &entry, ReaderPosition *pPosition) {
  for (;;) {
    if (!entry.pbView) {
      const HRESULT hr = WaitUntilComplete(entry.hFile);
      if (FAILED(hr)) return hr;
      const DWORD cbFile = GetFileSize(entry.hFile, nullptr);
      // Zero sizes map the file as long as it is now; what is appended later is not in this view.
      entry.hMapping = CreateFileMappingA(entry.hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
      if (!entry.hMapping) return HRESULT_FROM_WIN32(GetLastError());
      entry.pbView = static_cast<const BYTE *>(MapViewOfFile(entry.hMapping, FILE_MAP_READ, 0, 0, 0));
      if (!entry.pbView) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        Unmap(entry);
        return hr;
      }
      entry.cbView = cbFile;
    }
    // The flags and the next name are read from the header below, so the view must hold all of it.
    if (entry.cbView < pdl::kHeaderSize) {
      Unmap(entry);
      return kBadHeader;
    }
    // What the mapped header says now: a segment mapped before it was
    // complete is let go, waited for and mapped again.
    entry.bComplete = (ReadDword(entry.pbView + pdl::kFlagsOffset) & pdl::kSegmentComplete) != 0;
    if (!entry.bComplete) {
      Unmap(entry);
      continue;
    }
    const CHAR *pszNext = reinterpret_cast<const CHAR *>(entry.pbView + pdl::kNextNameOffset);
    // The search is bounded by the field, as the name may fill it without a NUL. It then counts as
    // the full field size and goes through the same length check.
    const void *pvNul = std::memchr(pszNext, '\0', pdl::kNextNameSize);
    const size_t cchNext = pvNul ? static_cast<size_t>(static_cast<const CHAR *>(pvNul) - pszNext) : pdl::kNextNameSize;
    if (!IsPlainSegmentName(pszNext, cchNext)) {
      Unmap(entry);
      return kBadHeader;
    }
    std::memcpy(entry.szNextName, pszNext, cchNext);
    entry.szNextName[cchNext] = '\0';
    entry.dwDataOffset = static_cast<DWORD>(pdl::kHeaderSize);
    if (pPosition) {
      // Both pointers lie inside the view and are valid only until this entry is unmapped.
      pPosition->pbAt = entry.pbView + entry.dwDataOffset;
      pPosition->pbEnd = entry.pbView + entry.cbView;
    }
    return S_OK;
  }
}

HRESULT SegmentList::OpenSegment(LPCSTR pszPath, ReaderPosition *pPosition) {
  SegmentEntry entry;
  if (strlen(pszPath) >= sizeof entry.szPath) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  std::strcpy(entry.szPath, pszPath);
  // Sharing for writing lets the open succeed while the writer still holds the file.
  entry.hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (entry.hFile == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = Map(entry, pPosition);
  if (SUCCEEDED(hr)) {
    // Map has succeeded, so the view holds a whole header and these reads stay inside it.
    const DWORD cbHeader = ReadDword(entry.pbView + pdl::kHeaderSizeOffset);
    const DWORD dwVersion = ReadDword(entry.pbView + pdl::kVersionOffset);
    if (std::memcmp(entry.pbView, pdl::kMagic, sizeof pdl::kMagic) != 0 || cbHeader != pdl::kHeaderSize || dwVersion < 6)
      hr = kBadHeader;
    else if (m_entries.empty())
      m_dwFormatVersion = dwVersion;
  }
  // SegmentEntry has no destructor and this one is not in the list yet, so CloseSegments would
  // never see its handles.
  if (FAILED(hr)) {
    Unmap(entry);
    CloseHandle(entry.hFile);
    return hr;
  }
  m_entries.push_back(entry);
  return S_OK;
}

HRESULT SegmentList::MapSegment(int index, ReaderPosition *pPosition) {
  if (index < 0) return E_FAIL;
  if (index >= SegmentCount()) return STRSAFE_E_END_OF_FILE;
  return Map(m_entries[static_cast<size_t>(index)], pPosition);
}

// Each turn of the loop opens one more segment: it maps the last one to learn the next name,
// builds the path and opens that file. Segments already opened skip the loop.
HRESULT SegmentList::EnsureSegment(int index, BOOL bRequireNext, ReaderPosition *pPosition, BOOL bKeepViews) {
  if (index < 0 || m_entries.empty()) return E_FAIL;
  while (index >= SegmentCount()) {
    SegmentEntry &last = m_entries.back();
    // A view that was mapped before this call may be in use by the decoder, so it is kept whatever
    // bKeepViews says; only a view mapped here is released.
    const BOOL bKeep = last.pbView ? TRUE : bKeepViews;
    HRESULT hr = Map(last, nullptr);
    if (FAILED(hr)) return hr;
    auto release = [&](SegmentEntry &entry) {
      if (!bKeep) Unmap(entry);
    };
    if (last.szNextName[0] == '\0') {
      release(last);
      return STRSAFE_E_END_OF_FILE;
    }
    // The next segment lies in the folder of this one.
    CHAR szNext[MAX_PATH];
    // For C:\TEMP\KV001001.PDL the folder part is the 8 characters up to the last backslash. A
    // bare file name has none, and the next name is then used alone.
    const CHAR *pszFolderEnd = nullptr;
    for (const CHAR *p = last.szPath; *p; ++p)
      if (*p == ':' || *p == '\\' || *p == '/') pszFolderEnd = p + 1;
    const size_t cchFolder = pszFolderEnd ? static_cast<size_t>(pszFolderEnd - last.szPath) : 0;
    if (cchFolder + strlen(last.szNextName) >= sizeof szNext) return E_FAIL;
    std::memcpy(szNext, last.szPath, cchFolder);
    std::strcpy(szNext + cchFolder, last.szNextName);
    if (!bRequireNext) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      // An empty file counts as not there yet, because opening it would wait until something is
      // written. The list is unchanged, so the call can be repeated later.
      if (!GetFileAttributesExA(szNext, GetFileExInfoStandard, &data) || (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0)) {
        release(last);
        return STRSAFE_E_END_OF_FILE;
      }
    }
    // This adds to m_entries and may move its storage, so `last` must not be used afterwards; the
    // release below finds the entry by index instead.
    hr = OpenSegment(szNext, nullptr);
    if (FAILED(hr)) return hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) ? hr : E_FAIL;
    // The decoder maps the new segment when it gets there.
    Unmap(m_entries.back());
    release(m_entries[m_entries.size() - 2]);
  }
  if (pPosition) {
    const SegmentEntry &entry = m_entries[static_cast<size_t>(index)];
    // A segment opened by the loop has just been unmapped, so pPosition is left as it was and
    // MapSegment has to follow.
    if (entry.pbView) {
      pPosition->pbAt = entry.pbView + entry.dwDataOffset;
      pPosition->pbEnd = entry.pbView + entry.cbView;
    }
  }
  return S_OK;
}

void SegmentList::CloseSegments() {
  for (SegmentEntry &entry : m_entries) {
    Unmap(entry);
    if (entry.hFile != INVALID_HANDLE_VALUE) CloseHandle(entry.hFile);
  }
  m_entries.clear();
}
