// The installers' trace log: one text file in the temporary folder, written
// line by line and flushed after each line. Numbered logs are named stem,
// two digits 00 to 99, extension; the least recently accessed one is reused
// once all hundred exist.
#pragma once

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

#include <string>

enum {
  GlueLogFlag_Numbered = 0x01,    // stem + 00..99 + extension
  GlueLogFlag_Append = 0x02,      // append instead of truncating
  GlueLogFlag_AsGiven = 0x04,     // the name as given, not in the temporary folder
  GlueLogFlag_TimeStamp = 0x08,   // a time stamp in every line
  GlueLogFlag_SourcePath = 0x10,  // error lines show the source file's full path
};

class CGlueLog {
 public:
  CGlueLog();
  ~CGlueLog();
  CGlueLog(const CGlueLog &) = delete;
  CGlueLog &operator=(const CGlueLog &) = delete;

  bool Open(const std::string &sName, DWORD nLevel, DWORD dwFlags);
  bool Enable();
  bool Print(DWORD nLevel, const char *pszFormat, ...) __attribute__((format(printf, 3, 4)));
  bool Error(DWORD nLevel, const char *pszSourceFile, int nSourceLine, const char *pszFormat, ...)
      __attribute__((format(printf, 5, 6)));
  void Close();
  bool WriteLine(const std::string &sLine);

  static std::string FormatText(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
  static std::string FormatTextV(const char *pszFormat, va_list args);

 private:
  bool GetLogDirectory(std::string *psDirectory);
  bool GetNextLogNumber(int *pnNumber);
  std::string GetTimeStamp();
  bool FileExists(const std::string &sPath);
  std::string GetFilePart();
  std::string GetDirectoryPart();
  std::string GetStem();
  std::string GetExtension();
  std::string GetNumberSuffix();
  std::string GetStemWithoutNumber();

  std::string sLogPathname;
  std::string sOpenedPathname;
  DWORD nLevel;
  DWORD dwFlags;
  DWORD dwFlagsAtOpen;
  FILE *pFile;
  bool fEnabled;
};

// The program's one log.
extern CGlueLog g_Log;

// Logs a failed check with the place it was made and the check's text.
#define LOG_CHECK_FAILED(text) g_Log.Error(0, __FILE__, __LINE__, "Error --> %s", text)

// The same where the text is the failing condition itself: true, and
// logged as "Error --> <condition>", when the condition holds.
//   if (LOG_CHECK(sPathname.empty())) return false;
#define LOG_CHECK(condition) ((condition) ? (LOG_CHECK_FAILED(#condition), true) : false)
