// CDatFile: opening a model data file and the typed look-ups.

#include <winspool.h>

#include "dat_parts.h"
#include "dat_text.h"
#include "handle_holder.h"
#include "model_data.h"

namespace {

constexpr DWORD kHeaderSize = 128;
constexpr DWORD kDirectoryOffset = 128;
constexpr DWORD kDirectorySize = 6 * DAT_DIRECTORY_ENTRIES;
constexpr int kFeatureTableEntry = 0;
constexpr int kGeneralEntry = 1;
constexpr size_t kModelNameChars = 99;

bool ReadAt(HANDLE hFile, DWORD offset, void *buffer, DWORD size) {
  LONG high = 0;
  SetLastError(NO_ERROR);
  if (SetFilePointer(hFile, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return false;
  DWORD read = 0;
  return ReadFile(hFile, buffer, size, &read, nullptr) && read == size;
}

std::u16string FullPath(const std::u16string &path) {
  WCHAR buffer[MAX_PATH];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
  if (n == 0 || n >= MAX_PATH) return path;
  return std::u16string(buffer, n);
}

// A resource-string DLL must be a plain file name in the data folder.
bool IsPlainFileName(const std::u16string &name) {
  if (name.empty() || name.find(u"..") != std::u16string::npos) return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

}  // namespace

CDatFile::CDatFile() : m_nModelNumber(-1), m_bHasDataFolder(false), m_bDirectoryRead(false), m_directory(), m_bOpened(false) {}

CDatFile::~CDatFile() {
  // Sections point at features, features at the string DLL.
  for (auto &section : m_pSections) section.reset();
  m_pFeatureTable.reset();
  m_pStringDll.reset();
}

// --- opening ---------------------------------------------------------------

HRESULT CDatFile::Open(LPCWSTR pszPath, BOOL bLoadStrings, int nSection) {
  return DatGuarded([&] { return pszPath ? OpenCore(DatWideArg(pszPath), bLoadStrings, nSection) : E_FAIL; });
}

HRESULT CDatFile::Open(LPCSTR pszPath, BOOL bLoadStrings, int nSection) {
  return DatGuarded([&] { return pszPath ? OpenCore(DatWideArg(pszPath), bLoadStrings, nSection) : E_FAIL; });
}

bool CDatFile::HoldsOtherFile(const std::u16string &path) const {
  return m_bDirectoryRead && lstrcmpiW(m_sPath.c_str(), FullPath(path).c_str()) != 0;
}

HRESULT CDatFile::OpenCore(const std::u16string &path, BOOL bLoadStrings, int nSection) {
  if (path.empty() || nSection < 0 || nSection >= DAT_SECTION_SLOTS) return E_FAIL;
  if (HoldsOtherFile(path)) return E_FAIL;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return E_FAIL;
  CFileHolder file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return E_FAIL;

  BYTE header[kHeaderSize];
  if (!ReadAt(file.Get(), 0, header, kHeaderSize)) return E_FAIL;
  for (BYTE b : header)
    if (b) return E_FAIL;

  if (!m_bDirectoryRead) {
    BYTE directory[kDirectorySize];
    if (!ReadAt(file.Get(), kDirectoryOffset, directory, kDirectorySize)) return E_FAIL;
    for (int e = 0; e < DAT_DIRECTORY_ENTRIES; ++e) {
      const BYTE *p = directory + 6 * e;
      m_directory[e].offset = static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24);
      m_directory[e].size = static_cast<WORD>(p[4] | p[5] << 8);
    }
    m_bDirectoryRead = true;
    m_sPath = FullPath(path);
  }

  if (!m_pSections[0]) m_pSections[0] = LoadSection(file.Get(), kGeneralEntry, true);
  if (bLoadStrings && !m_pStringDll) LoadStringDll();
  std::string_view value;
  if (!m_pSections[0]->LookUp("Printer", &value)) return E_FAIL;
  std::u16string name = DatWideFromAnsi(value);
  if (!m_pSections[0]->LookUp("PrinterNo", &value)) return E_FAIL;
  LONG number;
  if (!DatParseInteger(value.substr(0, DAT_NUMBER_TEXT_SIZE - 1), &number)) return E_FAIL;
  m_sModelName = name.substr(0, kModelNameChars);
  m_nModelNumber = number;

  if (!m_pFeatureTable) {
    const DirectoryEntry &entry = m_directory[kFeatureTableEntry];
    if (entry.size == 0) return E_FAIL;
    std::vector<BYTE> bytes(entry.size);
    if (!ReadAt(file.Get(), entry.offset, bytes.data(), entry.size)) return E_FAIL;
    m_pFeatureTable = std::make_unique<CDatFeatureTable>(std::move(bytes), bLoadStrings != FALSE, m_pStringDll.get());
  }

  for (int s = 1; s < DAT_SECTION_SLOTS; ++s) {
    if (m_directory[s + 1].size == 0 || m_pSections[s] || (nSection != 0 && nSection != s)) continue;
    m_pSections[s] = LoadSection(file.Get(), s + 1, false);
  }
  m_bOpened = true;
  return S_OK;
}

std::unique_ptr<CDatSection> CDatFile::LoadSection(HANDLE hFile, int nEntry, bool bGeneral) {
  const DirectoryEntry &entry = m_directory[nEntry];
  if (entry.size == 0) DatFail();
  std::vector<BYTE> bytes(entry.size);
  if (!ReadAt(hFile, entry.offset, bytes.data(), entry.size)) DatFail();
  return std::make_unique<CDatSection>(std::move(bytes), bGeneral ? nullptr : m_pFeatureTable.get());
}

void CDatFile::LoadStringDll() {
  for (char digit = '1'; digit <= '9'; ++digit) {
    std::string key = "ResourceStringDll";
    key += digit;
    std::string_view name;
    if (!m_pSections[0]->LookUp(key, &name)) continue;
    std::u16string path = DatWideFromAnsi(name.substr(0, DAT_TEXT_SIZE - 1));
    if (!IsPlainFileName(path) || !MakeDllPathCore(&path)) continue;
    m_pStringDll = CDatStringDll::Load(path);
    if (m_pStringDll) return;
  }
}

HRESULT CDatFile::OpenForPrinter(LPCWSTR pszPrinter, BOOL bLoadStrings) {
  return DatGuarded([&] { return pszPrinter ? OpenForPrinterCore(DatWideArg(pszPrinter), bLoadStrings) : E_FAIL; });
}

HRESULT CDatFile::OpenForPrinter(LPCSTR pszPrinter, BOOL bLoadStrings) {
  return DatGuarded([&] { return pszPrinter ? OpenForPrinterCore(DatWideArg(pszPrinter), bLoadStrings) : E_FAIL; });
}

HRESULT CDatFile::OpenForPrinterCore(const std::u16string &printer, BOOL bLoadStrings) {
  CPrinterHolder hPrinter;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), hPrinter.Receive(), nullptr)) return E_FAIL;
  DWORD needed = 0;
  if (GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return E_FAIL;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(hPrinter, nullptr, 2, buffer.data(), needed, &needed)) return E_FAIL;
  const DRIVER_INFO_2W *info = reinterpret_cast<const DRIVER_INFO_2W *>(buffer.data());
  if (!info->pDataFile || !info->pDataFile[0]) return E_FAIL;
  std::u16string dataFile = DatWideArg(info->pDataFile);
  if (HoldsOtherFile(dataFile)) return E_FAIL;
  size_t slash = dataFile.rfind(u'\\');
  if (slash != std::u16string::npos) {
    m_bHasDataFolder = true;
    m_sDataFolder = dataFile.substr(0, slash);
  }
  return OpenCore(dataFile, bLoadStrings, 0);
}

HRESULT CDatFile::MakeDllPath(LPWSTR pszFile) {
  return DatGuarded([&] {
    if (!pszFile) return E_FAIL;
    std::u16string path = DatWideArg(pszFile);
    if (!MakeDllPathCore(&path)) return E_FAIL;
    DatCopyOut(path, pszFile);
    return S_OK;
  });
}

HRESULT CDatFile::MakeDllPath(LPSTR pszFile) {
  return DatGuarded([&] {
    if (!pszFile) return E_FAIL;
    std::u16string path = DatWideArg(pszFile);
    if (!MakeDllPathCore(&path)) return E_FAIL;
    std::string ansi = DatAnsiFromWide(path);
    if (ansi.size() > DAT_TEXT_SIZE - 1) return E_FAIL;
    DatCopyOut(ansi, pszFile);
    return S_OK;
  });
}

bool CDatFile::MakeDllPathCore(std::u16string *path) const {
  std::u16string full;
  if (m_bHasDataFolder) {
    full = m_sDataFolder;
  } else {
    WCHAR directory[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof(directory), &needed))
      return false;
    full = DatWideArg(directory);
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
      if (version.dwMajorVersion == 5)
        full += u"\\3";
      else if (version.dwMajorVersion == 4)
        full += u"\\2";
    }
  }
  full += u'\\';
  full += *path;
  if (full.size() > DAT_TEXT_SIZE - 1) return false;
  *path = std::move(full);
  return true;
}

// --- look-ups --------------------------------------------------------------

bool CDatFile::LookUp(std::string_view key, std::string_view *value) const {
  for (int s = 1; s < DAT_SECTION_SLOTS; ++s)
    if (m_pSections[s] && m_pSections[s]->LookUp(key, value)) return true;
  return m_pSections[0] && m_pSections[0]->LookUp(key, value);
}

HRESULT CDatFile::LookUpNumberText(std::string_view key, std::string_view *value) const {
  if (!m_bOpened || !LookUp(key, value)) return E_FAIL;
  *value = value->substr(0, DAT_NUMBER_TEXT_SIZE - 1);
  return S_OK;
}

namespace {

// The ANSI bytes of a wide key, without allocating for the usual short
// ASCII keys.
class CKeyText {
 public:
  explicit CKeyText(LPCWSTR key) {
    size_t n = 0;
    bool ascii = true;
    for (; key[n]; ++n) ascii = ascii && key[n] < 0x80;
    if (ascii && n < sizeof(m_small)) {
      for (size_t i = 0; i < n; ++i) m_small[i] = static_cast<char>(key[i]);
      m_view = std::string_view(m_small, n);
    } else {
      m_long = DatAnsiFromWide(std::u16string_view(key, n));
      m_view = m_long;
    }
  }
  std::string_view View() const { return m_view; }

 private:
  char m_small[64];
  std::string m_long;
  std::string_view m_view;
};

void CopyValueOut(std::string_view value, LPWSTR out) {
  size_t n = value.size() < DAT_TEXT_SIZE - 1 ? value.size() : DAT_TEXT_SIZE - 1;
  size_t i = 0;
  for (; i < n && static_cast<unsigned char>(value[i]) < 0x80; ++i) out[i] = static_cast<WCHAR>(value[i]);
  if (i == n) {
    out[n] = u'\0';
    return;
  }
  DatCopyOut(DatWideFromAnsi(value), out);
}

}  // namespace

HRESULT CDatFile::GetString(LPCWSTR pszKey, LPWSTR pszValue) {
  return DatGuarded([&] {
    if (!m_bOpened || !pszKey || !pszValue) return E_FAIL;
    std::string_view value;
    if (!LookUp(CKeyText(pszKey).View(), &value)) return E_FAIL;
    CopyValueOut(value, pszValue);
    return S_OK;
  });
}

HRESULT CDatFile::GetString(LPCSTR pszKey, LPSTR pszValue) {
  return DatGuarded([&] {
    if (!m_bOpened || !pszKey || !pszValue) return E_FAIL;
    std::string_view value;
    if (!LookUp(pszKey, &value)) return E_FAIL;
    DatCopyOut(value, pszValue);
    return S_OK;
  });
}

HRESULT CDatFile::GetInteger(LPCWSTR pszKey, LONG *pnValue) {
  return DatGuarded([&] {
    std::string_view value;
    LONG number;
    if (!pszKey || !pnValue || FAILED(LookUpNumberText(CKeyText(pszKey).View(), &value)) || !DatParseInteger(value, &number))
      return E_FAIL;
    *pnValue = number;
    return S_OK;
  });
}

HRESULT CDatFile::GetInteger(LPCSTR pszKey, LONG *pnValue) {
  return DatGuarded([&] {
    std::string_view value;
    LONG number;
    if (!pszKey || !pnValue || FAILED(LookUpNumberText(pszKey, &value)) || !DatParseInteger(value, &number)) return E_FAIL;
    *pnValue = number;
    return S_OK;
  });
}

HRESULT CDatFile::GetFixed(LPCWSTR pszKey, LONG *pnValue) {
  return DatGuarded([&] {
    std::string_view value;
    LONG number;
    if (!pszKey || !pnValue || FAILED(LookUpNumberText(CKeyText(pszKey).View(), &value)) || !DatParseFixed(value, &number))
      return E_FAIL;
    *pnValue = number;
    return S_OK;
  });
}

HRESULT CDatFile::GetFixed(LPCSTR pszKey, LONG *pnValue) {
  return DatGuarded([&] {
    std::string_view value;
    LONG number;
    if (!pszKey || !pnValue || FAILED(LookUpNumberText(pszKey, &value)) || !DatParseFixed(value, &number)) return E_FAIL;
    *pnValue = number;
    return S_OK;
  });
}

HRESULT CDatFile::GetBoolean(LPCWSTR pszKey, BOOL *pbValue) {
  return DatGuarded([&] {
    std::string_view value;
    if (!pszKey || !pbValue || FAILED(LookUpNumberText(CKeyText(pszKey).View(), &value))) return E_FAIL;
    *pbValue = DatParseBoolean(value);
    return S_OK;
  });
}

HRESULT CDatFile::GetBoolean(LPCSTR pszKey, BOOL *pbValue) {
  return DatGuarded([&] {
    std::string_view value;
    if (!pszKey || !pbValue || FAILED(LookUpNumberText(pszKey, &value))) return E_FAIL;
    *pbValue = DatParseBoolean(value);
    return S_OK;
  });
}
