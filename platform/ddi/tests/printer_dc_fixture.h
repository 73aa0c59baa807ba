// What the printer DC tests share: a printer whose graphics and
// configuration DLL is gfxfake.dll, a one-page document printed on it, and
// the same drawing on a memory DC of the page's size and format.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfxfake_driver.h"
#include "printer_setup.h"

namespace ddi_test {

inline constexpr char16_t kPrinter[] = u"Fake Printer";

class PrinterDcTest : public ::testing::Test {
 protected:
  quiv::testing::TestMachine machine_;
  GfxFake fake_{machine_};

  void SetUp() override {
    ASSERT_TRUE(fake_.Loaded());
    machine_.WriteFile("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\fake.dat", "data");
    quiv::testing::PrinterSetup setup;
    setup.printer = kPrinter;
    setup.driver = u"Fake Driver";
    setup.dataFile = u"fake.dat";
    setup.driverFile = u"gfxfake.dll";
    setup.configFile = u"gfxfake.dll";
    ASSERT_EQ(quiv::testing::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
  }

  DWORD JobCount() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(kPrinter, &printer, nullptr)) return DWORD(-1);
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    EnumJobsW(printer, 0, 10, 1, buffer.data(), DWORD(buffer.size()), &needed, &count);
    ClosePrinter(printer);
    return count;
  }

  // A document of one page drawn by `draw` on the printer set up by
  // `settings`; false when a step fails.
  bool PrintPage(const std::string &settings, const std::function<void(HDC)> &draw) {
    fake_.Configure(settings.c_str());
    HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    if (!hdc) return false;
    DOCINFOW doc{sizeof doc, u"Page", nullptr, nullptr, 0};
    bool ok = StartDocW(hdc, &doc) > 0 && StartPage(hdc) > 0;
    if (ok) draw(hdc);
    ok = ok && EndPage(hdc) > 0 && EndDoc(hdc) > 0;
    DeleteDC(hdc);
    return ok;
  }
};

// The drawing on a memory DC with a white DIB of the page's format, its
// rows top first (as gfxfake keeps its pages).
inline std::vector<BYTE> DrawnOnMemory(int width, int height, int bits, const std::function<void(HDC)> &draw) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bits);
  info.colours[1] = {255, 255, 255, 0};
  void *pixels = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  draw(dc);
  GdiFlush();
  size_t size = size_t((width * bits + 31) / 32 * 4) * size_t(height);
  std::vector<BYTE> out(static_cast<BYTE *>(pixels), static_cast<BYTE *>(pixels) + size);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return out;
}

// The first word of each record line that starts with one of the words.
inline std::vector<std::string> Words(const GfxFake &fake, const std::vector<std::string> &wanted) {
  std::vector<std::string> out;
  for (const std::string &line : fake.Record()) {
    std::string word = line.substr(0, line.find(' '));
    for (const std::string &w : wanted)
      if (word == w) out.push_back(word);
  }
  return out;
}

}  // namespace ddi_test
