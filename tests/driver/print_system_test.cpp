// An application printing on the sample printer in a fresh machine: the
// printer set up with the real proppages.dll and drawrec.dll, a two-page
// document drawn through a printer DC, and the drawing record stream that
// reaches the spooler-side DLL checked group by group. The spooler-side
// DLL is a loop-back one (splfake.dll) that passes every write on to the
// job's output file.
#include <windows.h>
#include <wingdi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "build_paths.h"
#include "draw_records.h"
#include "module_fixtures.h"
#include "record_dump.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace drawrec;
using quiv::testing::BinPath;
using quiv::testing::TestMachine;

const char16_t kPrinter[] = u"Tintline 460";
const char kDriverFolder[] = "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3";
const char kOutput[] = "C:\\Output\\job.bin";

void Copy(const TestMachine &machine, const std::string &host, const std::string &windowsPath) {
  fs::path target = machine.HostPath(windowsPath);
  fs::create_directories(target.parent_path());
  fs::copy_file(host, target, fs::copy_options::overwrite_existing);
}

class PrintSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Copy(machine_, QUIV_MODELS_DIR "/tintline460.dat", "C:\\Setup\\tintline460.dat");
    Copy(machine_, QUIV_MODELS_DIR "/tl460ru.dll", "C:\\Setup\\tl460ru.dll");
    Copy(machine_, BinPath("proppages.dll"), "C:\\Setup\\proppages.dll");
    Copy(machine_, BinPath("drawrec.dll"), "C:\\Setup\\drawrec.dll");
    quiv::testing::InstallFixture(machine_, "splfake.dll", std::string(kDriverFolder) + "\\splfake.dll");
    DRIVER_INFO_3W driver = {};
    driver.pName = const_cast<LPWSTR>(kPrinter);
    driver.pDriverPath = const_cast<LPWSTR>(u"C:\\Setup\\drawrec.dll");
    driver.pDataFile = const_cast<LPWSTR>(u"C:\\Setup\\tintline460.dat");
    driver.pConfigFile = const_cast<LPWSTR>(u"C:\\Setup\\proppages.dll");
    driver.pDependentFiles = const_cast<LPWSTR>(u"C:\\Setup\\tl460ru.dll\0");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) << GetLastError();
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(kPrinter);
    info.pDriverName = const_cast<LPWSTR>(kPrinter);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, added) << GetLastError();
    const std::u16string loopBack = u"splfake.dll";
    ASSERT_EQ(DWORD{ERROR_SUCCESS}, SetPrinterDataW(added, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                                                    reinterpret_cast<LPBYTE>(const_cast<char16_t *>(loopBack.c_str())),
                                                    DWORD((loopBack.size() + 1) * 2)));
    ClosePrinter(added);
    machine_.WriteFile("C:\\Output\\placeholder", "");
  }

  TestMachine machine_;
};

// A page of every kind of drawing call the printer DC hands the driver.
void DrawPage(HDC hdc, int page) {
  // Blits of a small bitmap: a plain copy, a stretched one and one with a
  // raster operation over the brush.
  HDC memory = CreateCompatibleDC(hdc);
  BITMAPINFO bmi = {};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  PatBlt(memory, 0, 0, 32, 16, WHITENESS);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldMemoryBrush = SelectObject(memory, red);
  PatBlt(memory, 0, 0, 16, 16, PATCOPY);
  SelectObject(memory, oldMemoryBrush);
  BitBlt(hdc, 100, 100 + page * 10, 32, 16, memory, 0, 0, SRCCOPY);
  StretchBlt(hdc, 200, 100, 128, 64, memory, 0, 0, 32, 16, SRCCOPY);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(hdc, hatch);
  BitBlt(hdc, 400, 100, 32, 16, memory, 0, 0, MERGECOPY);
  PatBlt(hdc, 500, 100, 50, 50, PATCOPY);
  SelectObject(hdc, oldBrush);
  // Lines and a region fill.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  MoveToEx(hdc, 100, 400, nullptr);
  LineTo(hdc, 600, 450);
  LineTo(hdc, 600, 900);
  SelectObject(hdc, oldPen);
  HRGN region = CreateRectRgn(100, 1000, 300, 1100);
  HRGN second = CreateRectRgn(250, 1050, 400, 1200);
  CombineRgn(region, region, second, RGN_OR);
  FillRgn(hdc, region, hatch);
  FillRgn(hdc, region, red);
  // Shapes, a styled line and text.
  HGDIOBJ oldFill = SelectObject(hdc, red);
  Rectangle(hdc, 700, 100, 900, 300);
  Ellipse(hdc, 700, 400, 900, 500);
  SelectObject(hdc, oldFill);
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  oldPen = SelectObject(hdc, dashed);
  const POINT zigzag[] = {{100, 1300}, {200, 1400}, {300, 1300}};
  Polyline(hdc, zigzag, 3);
  SelectObject(hdc, oldPen);
  DeleteObject(dashed);
  SetBkMode(hdc, TRANSPARENT);
  TextOutW(hdc, 100, 1500, u"Records", 7);
  DeleteObject(second);
  DeleteObject(region);
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteObject(red);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
}

TEST_F(PrintSystemTest, ATwoPageDocumentReachesTheSpoolerSideAsWholeGroups) {
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc);
  DOCINFOW doc = {sizeof doc, u"Every call", u"C:\\Output\\job.bin", nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(hdc), 0);
    DrawPage(hdc, page);
    ASSERT_GT(EndPage(hdc), 0);
  }
  ASSERT_GT(EndDoc(hdc), 0);
  ASSERT_TRUE(DeleteDC(hdc));

  std::string stream = machine_.ReadFile(kOutput);
  const std::string end = "<end>";
  ASSERT_GE(stream.size(), end.size());
  ASSERT_EQ(end, stream.substr(stream.size() - end.size()));
  stream.resize(stream.size() - end.size());
  const std::string dump = recdump::Describe(stream);
  EXPECT_EQ("", recdump::CheckGroups(stream)) << dump;

  // The document's records in order, with each page's drawing between the
  // start of its band and the band's end.
  std::vector<uint32_t> frame;
  std::map<uint32_t, int> drawn;
  for (const recdump::Record &r : recdump::SplitRecords(stream)) {
    if (r.type == REC_STARTDOC || r.type == REC_STARTPAGE || r.type == REC_STARTBANDING || r.type == REC_NEXTBAND)
      frame.push_back(r.type);
    else
      ++drawn[r.type];
  }
  EXPECT_EQ(frame, (std::vector<uint32_t>{REC_STARTDOC, REC_STARTPAGE, REC_STARTBANDING, REC_NEXTBAND, REC_STARTPAGE,
                                          REC_STARTBANDING, REC_NEXTBAND}))
      << dump;
  EXPECT_EQ(2, drawn[REC_COPYBITS]) << dump;
  EXPECT_EQ(2, drawn[REC_STRETCHBLT]) << dump;
  EXPECT_EQ(4, drawn[REC_BITBLT]) << dump;
  EXPECT_EQ(4, drawn[REC_LINETO]) << dump;
  EXPECT_EQ(4, drawn[REC_PAINT]) << dump;
  EXPECT_LE(2, drawn[REC_REALIZEBRUSH]) << dump;  // the hatch, each time the engine hands it over anew
  EXPECT_LE(4, drawn[REC_FILLPATH]) << dump;
  EXPECT_LE(6, drawn[REC_STROKEPATH]) << dump;
  EXPECT_LE(2, drawn[REC_LINEATTRS]) << dump;
  EXPECT_LE(2, drawn[REC_TEXTOUT]) << dump;
  EXPECT_EQ(0, drawn[REC_ERROR]) << dump;
}

}  // namespace
