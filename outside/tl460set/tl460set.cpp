// tl460set.exe "<data file>" "<printer>": finishes the set-up of a
// Tintline 460 printer. It checks the model data file and the printer and,
// on Windows 2000, names the spooler-side DLL in the printer data (the
// driver writes that value itself only on NT 4.0). Each run is appended to
// %TEMP%\tl460set.log. The exit code is the set-up's result: 1 for
// success, 0 for failure.
#include <shellapi.h>
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "model_data.h"

namespace {

// The arguments after the program's name, as the runtime splits them.
std::vector<std::u16string> Arguments() {
  std::vector<std::u16string> words;
  int count = 0;
  LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return words;
  for (int i = 1; i < count; ++i) words.emplace_back(args[i]);
  LocalFree(args);
  return words;
}

void Log(const std::u16string &text) {
  WCHAR folder[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return;
  std::u16string path = std::u16string(folder) + u"tl460set.log";
  HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::u16string line = text + u"\r\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

int Fail(const std::u16string &why) {
  Log(u"failed: " + why);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  Log(GetCommandLineW());
  std::vector<std::u16string> args = Arguments();
  if (args.size() != 2) return Fail(u"usage: tl460set \"<data file>\" \"<printer>\"");
  const std::u16string &dataFile = args[0];
  const std::u16string &printerName = args[1];

  CDatFile dat;
  WCHAR hook[DAT_TEXT_SIZE] = {};
  if (FAILED(dat.Open(dataFile.c_str(), FALSE, 0))) return Fail(u"no model data in " + dataFile);
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &printer, &access)) return Fail(u"no printer " + printerName);

  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExW(&version);
  bool ok = true;
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5 &&
      SUCCEEDED(dat.GetString(u"User Mode Hook", hook))) {
    DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(hook) + 1) * sizeof(WCHAR));
    ok = SetPrinterDataW(printer, u"SPLUserModePrinterDriver", REG_SZ, reinterpret_cast<BYTE *>(hook), bytes) == ERROR_SUCCESS;
  }
  ClosePrinter(printer);
  if (!ok) return Fail(u"printer data of " + printerName);
  Log(u"set up " + printerName);
  return 1;
}
