// Model data reader: the open state of one printer model's data file and
// the printer's current option of every feature.
//
// Every operation comes in a wide form (UTF-16 names, keys and results)
// and a narrow form (the same on ANSI text); both run on one core. Text
// outputs are buffers of at least DAT_TEXT_SIZE characters and get at most
// DAT_TEXT_SIZE - 1 characters and a terminator. Every operation returns
// S_OK or E_FAIL and writes its outputs only on success.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#define DAT_TEXT_SIZE 255
// Numeric and boolean values are read through a buffer of this size.
#define DAT_NUMBER_TEXT_SIZE 102
// Section slots: 0 is the general section, 1 to 15 the numbered sections.
#define DAT_SECTION_SLOTS 16
#define DAT_DIRECTORY_ENTRIES 20

class CDatFeatureTable;
class CDatFeature;
class CDatStringDll;
class CDatSection;

class CDatFile {
 public:
  CDatFile();
  ~CDatFile();
  CDatFile(const CDatFile &) = delete;
  CDatFile &operator=(const CDatFile &) = delete;

  // Loads the file's blocks. bLoadStrings = TRUE loads a resource-string
  // DLL for option names. nSection 0 loads every section, 1 to 15 only that
  // one. A later call on the same file adds sections; a call naming another
  // file fails.
  HRESULT Open(LPCWSTR pszPath, BOOL bLoadStrings, int nSection);
  HRESULT Open(LPCSTR pszPath, BOOL bLoadStrings, int nSection);
  // Opens the data file of a printer's driver, all sections.
  HRESULT OpenForPrinter(LPCWSTR pszPrinter, BOOL bLoadStrings);
  HRESULT OpenForPrinter(LPCSTR pszPrinter, BOOL bLoadStrings);

  // Typed look-ups of a key under the current options.
  HRESULT GetString(LPCWSTR pszKey, LPWSTR pszValue);
  HRESULT GetString(LPCSTR pszKey, LPSTR pszValue);
  HRESULT GetInteger(LPCWSTR pszKey, LONG *pnValue);
  HRESULT GetInteger(LPCSTR pszKey, LONG *pnValue);
  // Fixed point: the value times 10000.
  HRESULT GetFixed(LPCWSTR pszKey, LONG *pnValue);
  HRESULT GetFixed(LPCSTR pszKey, LONG *pnValue);
  HRESULT GetBoolean(LPCWSTR pszKey, BOOL *pbValue);
  HRESULT GetBoolean(LPCSTR pszKey, BOOL *pbValue);

  // Selection. An option is named by its shown text, or (pszOption NULL)
  // by the number it stands for.
  HRESULT SetIndex(LPCWSTR pszFeature, LPCWSTR pszOption, LONG nNumber);
  HRESULT SetIndex(LPCSTR pszFeature, LPCSTR pszOption, LONG nNumber);
  HRESULT GetIndex(LPCWSTR pszFeature, LPWSTR pszOption, LONG *pnNumber);
  HRESULT GetIndex(LPCSTR pszFeature, LPSTR pszOption, LONG *pnNumber);
  HRESULT GetDefaultIndex(LPCWSTR pszFeature, LPWSTR pszOption, LONG *pnNumber);
  HRESULT GetDefaultIndex(LPCSTR pszFeature, LPSTR pszOption, LONG *pnNumber);
  HRESULT GetAllowedIndex(LPCWSTR pszFeature, int nIndex, LPWSTR pszOption, LONG *pnNumber);
  HRESULT GetAllowedIndex(LPCSTR pszFeature, int nIndex, LPSTR pszOption, LONG *pnNumber);
  HRESULT GetAllowedCount(LPCWSTR pszFeature, int *pnCount);
  HRESULT GetAllowedCount(LPCSTR pszFeature, int *pnCount);

  // Full path of a resource-string DLL, built in place in a buffer of
  // DAT_TEXT_SIZE characters: the data folder when the file was opened for
  // a printer, else the printer-driver directory (with \3 on Windows 2000,
  // \2 on NT 4.0).
  HRESULT MakeDllPath(LPWSTR pszFile);
  HRESULT MakeDllPath(LPSTR pszFile);

 private:
  struct DirectoryEntry {
    DWORD offset;
    WORD size;
  };
  // An option's shown text and number, as the selection operations give them.
  struct OptionAnswer {
    bool hasAnswer = false;
    std::u16string text;
    LONG number = 0;
  };
  enum AnswerKind { AnswerKind_Current, AnswerKind_Default, AnswerKind_Allowed };

  HRESULT OpenCore(const std::u16string &path, BOOL bLoadStrings, int nSection);
  HRESULT OpenForPrinterCore(const std::u16string &printer, BOOL bLoadStrings);
  bool HoldsOtherFile(const std::u16string &path) const;
  void LoadStringDll();
  bool MakeDllPathCore(std::u16string *path) const;
  std::unique_ptr<CDatSection> LoadSection(HANDLE hFile, int nEntry, bool bGeneral);

  // The value text of a key (ANSI, in the file's block), or false.
  bool LookUp(std::string_view key, std::string_view *value) const;
  HRESULT LookUpNumberText(std::string_view key, std::string_view *value) const;

  HRESULT SetIndexCore(const std::u16string &feature, const std::u16string *option, LONG nNumber);
  HRESULT AnswerCore(AnswerKind kind, const std::u16string &feature, int nIndex, OptionAnswer *answer);
  template <class Char>
  HRESULT AnswerForm(AnswerKind kind, const Char *pszFeature, int nIndex, Char *pszOption, LONG *pnNumber);
  HRESULT AllowedCountCore(const std::u16string &feature, int *pnCount);
  CDatFeature *FindFeature(std::u16string_view name) const;

  std::unique_ptr<CDatFeatureTable> m_pFeatureTable;
  std::unique_ptr<CDatStringDll> m_pStringDll;
  LONG m_nModelNumber;
  std::u16string m_sModelName;
  bool m_bHasDataFolder;
  std::u16string m_sDataFolder;
  std::array<std::unique_ptr<CDatSection>, DAT_SECTION_SLOTS> m_pSections;
  bool m_bDirectoryRead;
  std::array<DirectoryEntry, DAT_DIRECTORY_ENTRIES> m_directory;
  // Full path of the file whose blocks the object holds.
  std::u16string m_sPath;
  bool m_bOpened;
};
