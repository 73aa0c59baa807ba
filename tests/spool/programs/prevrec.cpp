// prevrec.exe: a previewer that records how it was started. It appends its
// command line to C:\prevrec.log and deletes the job's spool segments, as
// the previewer does when it closes.
#include <shellapi.h>
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  std::u16string line = std::u16string(GetCommandLineW()) + u"\r\n";
  HANDLE log =
      CreateFileW(u"C:\\prevrec.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size() * sizeof(char16_t)), &written, nullptr);
    CloseHandle(log);
  }
  int argc = 0;
  LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && argc > 1) {
    // The chain: the IDX segment and every segment of its base number.
    std::u16string idx = argv[1];
    size_t slash = idx.find_last_of(u'\\');
    std::u16string folder = idx.substr(0, slash + 1);
    std::u16string pattern = idx.substr(0, idx.size() - 7) + u"*.PDL";  // "KVbbb" + "*.PDL"
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do DeleteFileW((folder + found.cFileName).c_str());
      while (FindNextFileW(find, &found));
      FindClose(find);
    }
    DeleteFileW(idx.c_str());
  }
  if (argv) LocalFree(argv);
  return 0;
}
