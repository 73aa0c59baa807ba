// printdoc.exe PRINTER pages|abort: an application that prints through a
// printer DC. "pages" prints a two-page document; "abort" gives up in the
// middle of its first page. Exit code 0 when every call went as it should,
// else the number of the step that failed.
#include <windows.h>
#include <shellapi.h>

#include "print_scene.h"

namespace {

int Print(LPCWSTR printer, bool abort) {
  HDC hdc = CreateDCW(u"WINSPOOL", printer, nullptr, nullptr);
  if (!hdc) return 2;
  const int width = GetDeviceCaps(hdc, HORZRES), height = GetDeviceCaps(hdc, VERTRES);
  DOCINFOW doc = {sizeof doc, u"Two pages", nullptr, nullptr, 0};
  if (StartDocW(hdc, &doc) <= 0) return 3;
  for (int page = 1; page <= 2; ++page) {
    if (StartPage(hdc) <= 0) return 4;
    DrawPrintPage(hdc, page, width, height);
    if (abort) {
      if (AbortDoc(hdc) <= 0) return 5;
      return DeleteDC(hdc) ? 0 : 6;
    }
    if (EndPage(hdc) <= 0) return 7;
  }
  if (EndDoc(hdc) <= 0) return 8;
  return DeleteDC(hdc) ? 0 : 9;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 1;
  int result = Print(argv[1], lstrcmpW(argv[2], u"abort") == 0);
  LocalFree(argv);
  return result;
}
