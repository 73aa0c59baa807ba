// printapp.exe "<printer>" <pages> [hold]: an application that prints a
// document of mixed pages through a printer DC: rectangles, lines, an
// ellipse and a bitmap on each page, every page a little
// different. With "hold" it stops once the second page is drawn, before
// it ends: it writes C:\printapp.held and waits (up to a minute) for
// C:\printapp.go, so that a test or the demo can look at the job, or act
// on it, while it prints.
//
// Exit code 0 when the document printed, 10 + the step that failed
// otherwise (after AbortDoc), 1 for a bad command line.
#include <shellapi.h>
#include <windows.h>

#include <vector>

namespace {

void DrawPage(HDC hdc, int page, int width, int height) {
  HBRUSH brush = CreateSolidBrush(RGB(40 * page % 256, 128, 200));
  RECT band = {width / 10, height / 10, width / 2, height / 5 + page * 10};
  FillRect(hdc, &band, brush);
  DeleteObject(brush);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(hdc, pen);
  for (int i = 0; i < 10; ++i) {
    MoveToEx(hdc, width / 10, height / 3 + i * 40, nullptr);
    LineTo(hdc, width * 9 / 10, height / 3 + i * 40 + page * 5);
  }
  Ellipse(hdc, width / 2, height / 2, width / 2 + 400, height / 2 + 300);
  SelectObject(hdc, old);
  DeleteObject(pen);
  // A small 24-bit picture.
  const int w = 64, h = 48;
  std::vector<BYTE> bits(((w * 3 + 3) & ~3) * h);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + page);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  StretchDIBits(hdc, width / 10, height * 2 / 3, w * 4, h * 4, 0, 0, w, h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void Hold() {
  HANDLE held = CreateFileW(u"C:\\printapp.held", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  for (int waited = 0; waited < 60000 && GetFileAttributesW(u"C:\\printapp.go") == INVALID_FILE_ATTRIBUTES; waited += 20)
    Sleep(20);
}

int Print(LPCWSTR printer, int pages, bool hold) {
  HDC hdc = CreateDCW(u"WINSPOOL", printer, nullptr, nullptr);
  if (!hdc) return 10;
  const int width = GetDeviceCaps(hdc, HORZRES), height = GetDeviceCaps(hdc, VERTRES);
  DOCINFOW doc = {sizeof doc, u"Quarterly report", nullptr, nullptr, 0};
  if (StartDocW(hdc, &doc) <= 0) return 11;
  auto fail = [&](int step) {
    AbortDoc(hdc);
    DeleteDC(hdc);
    return 10 + step;
  };
  for (int page = 1; page <= pages; ++page) {
    if (StartPage(hdc) <= 0) return fail(2);
    DrawPage(hdc, page, width, height);
    if (hold && page == 2) Hold();
    if (EndPage(hdc) <= 0) return fail(3);
  }
  if (EndDoc(hdc) <= 0) return fail(4);
  return DeleteDC(hdc) ? 0 : 15;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 1;
  int pages = 0;
  for (LPCWSTR p = argv[2]; *p >= u'0' && *p <= u'9'; ++p) pages = pages * 10 + (*p - u'0');
  bool hold = argc > 3 && lstrcmpW(argv[3], u"hold") == 0;
  int result = pages > 0 ? Print(argv[1], pages, hold) : 1;
  LocalFree(argv);
  return result;
}
