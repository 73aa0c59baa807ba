// Printer DCs over a graphics driver (gfxfake.dll, which is also the
// printer's configuration DLL): the order of the driver's calls and the
// document events through a document, its job, escapes, information DCs,
// and the pages the driver gets, band by band, against the same drawing on
// a memory DC.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "printer_dc_fixture.h"
#include "quiv/spool/port_session.h"

using ddi_test::kPrinter;

namespace {

// Prints through a printer DC in the test process and checks both what the driver was told and
// what it got. A test configures the fake driver first, because the settings must be in place when
// the DC is created, then usually goes through StartDocW, StartPage, drawing, EndPage and EndDoc,
// and reads the record or the page. For pixels the same drawing runs again on a memory DC and the
// bytes must match, which shows up a shift or gap at a band's edge. GuardedBand adds a check for
// writes outside the band's memory.
class PrinterDcTest : public ddi_test::PrinterDcTest {
 protected:
  // dmFields names the orientation alone, so the other zeroed members do not count as settings.
  // The printer's name takes 13 characters with its terminator and fits the 32 of dmDeviceName.
  static DEVMODEW Devmode(short orientation) {
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmFields = DM_ORIENTATION;
    devmode.dmOrientation = orientation;
    std::memcpy(devmode.dmDeviceName, kPrinter, sizeof kPrinter);
    return devmode;
  }
};

// Shapes over every band boundary: a hatched block, a framed rectangle, an
// ellipse, lines, a polygon and text.
void DrawScene(HDC hdc) {
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
  // The first SelectObject of each kind keeps the DC's original object. Later results are dropped,
  // as only the originals have to go back before the created objects can be deleted.
  HGDIOBJ oldBrush = SelectObject(hdc, hatch);
  // The hatch repeats after 8 rows, so this block shows whether the pattern keeps its phase from
  // band to band instead of starting afresh in each.
  PatBlt(hdc, 3, 5, 30, 30, PATCOPY);
  SelectObject(hdc, GetStockObject(GRAY_BRUSH));
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  Rectangle(hdc, 20, 12, 58, 30);
  Ellipse(hdc, 5, 20, 50, 39);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  MoveToEx(hdc, 0, 0, nullptr);
  // LineTo leaves out its end point: (63,39) is drawn by the next line, which starts there, while
  // (63,0) stays undrawn.
  LineTo(hdc, 63, 39);
  LineTo(hdc, 63, 0);
  POINT points[] = {{40, 2}, {60, 14}, {34, 36}};
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  Polygon(hdc, points, 3);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, u"Arial");
  HGDIOBJ oldFont = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  TextOutW(hdc, 2, 14, u"Band", 4);
  SelectObject(hdc, oldFont);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(hatch);
}

std::vector<BYTE> DrawnOnMemory(int width, int height, int bits) {
  return ddi_test::DrawnOnMemory(width, height, bits, DrawScene);
}

TEST_F(PrinterDcTest, ATwoPageDocumentWithAResetBetweenPagesCallsTheDriverInGdisOrder) {
  // 40 rows in bands of 16 make three bands, at rows 0, 16 and 32. The size holds for both
  // orientations, as the equal band calls of the two pages show.
  fake_.Configure("format=1,width=64,height=40,band=16");
  DEVMODEW landscape = Devmode(DMORIENT_LANDSCAPE);
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &landscape);
  ASSERT_NE(hdc, nullptr);
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 64);
  EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 40);
  EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(hdc, BITSPIXEL), 1);
  EXPECT_NE(GetDeviceCaps(hdc, RASTERCAPS) & RC_BANDING, 0);
  DOCINFOW doc{sizeof doc, u"Report", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  PatBlt(hdc, 0, 0, 10, 10, BLACKNESS);
  ASSERT_GT(EndPage(hdc), 0);
  DEVMODEW portrait = Devmode(DMORIENT_PORTRAIT);
  // A reset between pages keeps the handle. In the record the new device is enabled and gets
  // ResetPDEV while the old one still exists; then the old surface and device are disabled, and
  // only after that is the new one completed and given its surface.
  EXPECT_EQ(ResetDCW(hdc, &portrait), hdc);
  ASSERT_GT(StartPage(hdc), 0);
  EXPECT_EQ(ResetDCW(hdc, &portrait), nullptr);  // not inside a page
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));

  // The list runs up to DisablePDEV, so the record is read after DeleteDC. It holds DocumentEvent
  // 3 once although ResetDCW is called twice: the call refused inside the page must not reach the
  // driver.
  std::vector<std::string> want = {
      "DocumentEvent 1",  // CREATEDCPRE hands out the DEVMODE the driver gets
      "EnableDriver engine=30000 size=16",
      "EnablePDEV device=Fake Printer devmode=From UI orientation=2 patterns=6 printer=yes port=LPT1:",
      "CompletePDEV",
      "EnableSurface",
      "DocumentEvent 2 dc",
      "DocumentEvent 5 dc",
      "StartDoc name=Report job=yes",
      "DocumentEvent 13 dc",
      "DocumentEvent 6 dc",
      "StartPage",
      "DocumentEvent 7 dc",
      "StartBanding 0,0",
      "NextBand 0,16",
      "NextBand 0,32",
      "NextBand -1,-1",
      "SendPage",
      "DocumentEvent 3 dc",
      "EnablePDEV device=Fake Printer devmode=From UI orientation=1 patterns=6 printer=yes port=LPT1:",
      "ResetPDEV",
      "DisableSurface",
      "DisablePDEV",
      "CompletePDEV",
      "EnableSurface",
      "DocumentEvent 4 dc",
      "DocumentEvent 6 dc",
      "StartPage",
      "DocumentEvent 7 dc",
      "StartBanding 0,0",
      "NextBand 0,16",
      "NextBand 0,32",
      "NextBand -1,-1",
      "SendPage",
      "DocumentEvent 8 dc",
      "EndDoc fl=0",
      "DocumentEvent 12 dc",
      "DocumentEvent 10 dc",
      "DisableSurface",
      "DisablePDEV",
  };
  EXPECT_EQ(fake_.Record(), want);
  // The job carried the driver's output to the port.
  std::ifstream capture(quiv::spool::PortCapturePath(u"LPT1:"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(capture)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "gfxfake page 1\ngfxfake page 2\n");
}

TEST_F(PrinterDcTest, TheJobHasTheDriversDataTypeNotRaw) {
  fake_.Configure("");
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, u"Typed", nullptr, nullptr, 0};
  // The job is looked up between StartDocW and EndDoc, while it is still in the queue. No page is
  // started, and EndDoc must succeed even so.
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  BYTE buffer[4096];
  DWORD needed = 0, count = 0;
  ASSERT_TRUE(EnumJobsW(printer, 0, 1, 1, buffer, sizeof buffer, &needed, &count));
  ASSERT_EQ(count, 1u);
  auto *info = reinterpret_cast<JOB_INFO_1W *>(buffer);
  EXPECT_EQ(std::u16string(info->pDatatype), u"NT EMF 1.008");
  EXPECT_EQ(std::u16string(info->pDocument), u"Typed");
  ClosePrinter(printer);
  EXPECT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
}

TEST_F(PrinterDcTest, AbortDocMidPageEndsTheJobWithoutSendingThePage) {
  // Banding is on, so a StartBanding line would appear if the page were sent; the checks below
  // count on there being none.
  fake_.Configure("band=100");
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, u"Aborted", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  PatBlt(hdc, 0, 0, 50, 50, BLACKNESS);
  EXPECT_EQ(JobCount(), 1u);
  ASSERT_GT(AbortDoc(hdc), 0);
  // AbortDoc itself takes the job out. The EndPage and EndDoc after it fail and must add nothing
  // to the record, whose last two lines are still the abort's own.
  EXPECT_EQ(JobCount(), 0u);
  EXPECT_EQ(EndPage(hdc), SP_ERROR);
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);
  std::vector<std::string> record = fake_.Record();
  // Taken before DeleteDC, whose own lines would otherwise stand last.
  std::vector<std::string> tail(record.end() - 2, record.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"DocumentEvent 9 dc", "EndDoc fl=1"}));
  EXPECT_TRUE(fake_.Lines("SendPage").empty());
  EXPECT_TRUE(fake_.Lines("StartBanding").empty());
  EXPECT_TRUE(DeleteDC(hdc));
  // A DC deleted inside a document aborts it.
  hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  // No page was started on this DC: an open document is enough for the deletion to count as an
  // abort.
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_EQ(JobCount(), 0u);
  EXPECT_EQ(fake_.Lines("EndDoc").back(), "EndDoc fl=1");
}

TEST_F(PrinterDcTest, InformationContextsAndEscapes) {
  fake_.Configure("width=100");
  HDC ic = CreateICW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  // The width comes from the driver's settings, so an information DC enables the device too, but
  // it gets no surface and cannot start a document.
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 100);
  EXPECT_TRUE(fake_.Lines("EnableSurface").empty());
  DOCINFOW doc{sizeof doc, u"No", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(ic, &doc), SP_ERROR);
  EXPECT_TRUE(DeleteDC(ic));

  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  // GDI answers 1 by itself for the first two questions; the other two are passed on, and the 0 is
  // the driver's answer.
  struct Case {
    DWORD asked;
    int answer;
  } cases[] = {{QUERYESCSUPPORT, 1}, {NEWFRAME, 1}, {PASSTHROUGH, 0}, {9999, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(ExtEscape(hdc, QUERYESCSUPPORT, sizeof c.asked, reinterpret_cast<LPCSTR>(&c.asked), 0, nullptr), c.answer)
        << c.asked;
  EXPECT_EQ(fake_.Lines("Escape 8").size(), 2u);  // the two GDI does not answer itself
  EXPECT_TRUE(DeleteDC(hdc));

  // No such printer.
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Nobody", nullptr, nullptr), nullptr);
  // A refused CREATEDCPRE fails the DC and leaves the driver alone.
  fake_.Configure("refuse=DocumentEvent1");
  EXPECT_EQ(CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr), nullptr);
  // The DCs created earlier in this test did enable the device, so this check counts on Configure
  // starting the record anew.
  EXPECT_TRUE(fake_.Lines("EnablePDEV").empty());
}

// The driver UI hears of each escape before the driver carries it out.
TEST_F(PrinterDcTest, EscapesReachTheDriverUiFirst) {
  fake_.Configure("");
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  // The question must be one that GDI passes on; for one it answers itself, such as NEWFRAME,
  // there would be no Escape line to compare. The in=4 below is the size of this DWORD.
  DWORD asked = PASSTHROUGH;
  ExtEscape(hdc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr);
  std::vector<std::string> record = fake_.Record();
  std::vector<std::string> tail(record.end() - 2, record.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"DocumentEvent 11 dc", "Escape 8 in=4"}));
  EXPECT_TRUE(DeleteDC(hdc));
}

// The abort procedure is asked before each band (before the page without
// banding); its FALSE cancels the job and EndPage answers SP_APPABORT.
TEST_F(PrinterDcTest, TheAbortProcedureIsAskedWhileThePageGoesOut) {
  // Static, so that the lambda can use them without a capture; only a lambda without captures
  // converts to the plain function pointer that SetAbortProc takes.
  static int asked, stopAt;
  auto proc = [](HDC, int error) -> BOOL {
    EXPECT_EQ(error, 0);
    // The count is raised before the comparison and so starts at 1: a stopAt of 0 is not met, and
    // 2 refuses the second question.
    return ++asked != stopAt;
  };
  // With three bands there are three questions and three NextBand calls, the last of which finds
  // no band left. Stopping at the second question leaves one NextBand, the move to the band that
  // is then refused. Without banding there is one question and no NextBand.
  struct Case {
    const char *settings;
    int stopAt;  // 0: never
    int asked;
    int result;
    size_t bands;  // NextBand calls
  } cases[] = {
      {"height=40,band=16", 0, 3, 1, 3},
      {"height=40,band=16", 2, 2, SP_APPABORT, 1},
      {"height=40", 0, 1, 1, 0},
      {"height=40", 1, 1, SP_APPABORT, 0},
  };
  for (const Case &c : cases) {
    asked = 0;
    stopAt = c.stopAt;
    fake_.Configure(c.settings);
    HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    EXPECT_GT(SetAbortProc(hdc, proc), 0);
    DOCINFOW doc{sizeof doc, u"Abortable", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    PatBlt(hdc, 0, 0, 10, 10, BLACKNESS);
    EXPECT_EQ(EndPage(hdc), c.result) << c.settings << " " << c.stopAt;
    EXPECT_EQ(asked, c.asked) << c.settings << " " << c.stopAt;
    EXPECT_EQ(fake_.Lines("NextBand").size(), c.bands) << c.settings << " " << c.stopAt;
    if (c.result == SP_APPABORT) {
      // EndPage has cancelled the job by itself at this point; the test makes no AbortDoc call.
      EXPECT_EQ(JobCount(), 0u);
      EXPECT_TRUE(fake_.Lines("SendPage").empty());
      EXPECT_EQ(fake_.Lines("EndDoc").back(), "EndDoc fl=1");
      EXPECT_EQ(EndDoc(hdc), SP_ERROR);  // the document is gone
    } else {
      EXPECT_GT(EndDoc(hdc), 0);
    }
    DeleteDC(hdc);
  }
  HDC ic = CreateICW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  EXPECT_EQ(SetAbortProc(ic, proc), SP_ERROR);
  DeleteDC(ic);
}

// A printer DC lists the fonts it can print with (the system's, for a
// driver without device fonts), as a font query on a printer needs.
TEST_F(PrinterDcTest, EnumFontsListsTheFontsAPrinterDcPrintsWith) {
  fake_.Configure("");
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  struct Seen {
    bool arial = false;
    int count = 0;
  } seen;
  // Returning 1 asks for the next font, while 0 would end the listing. The Seen object travels
  // through the LPARAM, as the callback has no captures.
  auto proc = [](const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM data) -> int {
    auto *s = reinterpret_cast<Seen *>(data);
    ++s->count;
    if (lstrcmpiW(font->lfFaceName, u"Arial") == 0) s->arial = true;
    return 1;
  };
  EnumFontsW(hdc, nullptr, proc, reinterpret_cast<LPARAM>(&seen));
  EXPECT_TRUE(seen.arial);
  Seen courier;
  auto courierProc = [](const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM data) -> int {
    ++reinterpret_cast<Seen *>(data)->count;
    return 1;
  };
  // EnumFontsW gives back the callback's last value, here 1; the count then shows how often the
  // callback ran.
  EXPECT_NE(EnumFontsW(hdc, u"Courier New", courierProc, reinterpret_cast<LPARAM>(&courier)), 0);
  EXPECT_GT(courier.count, 0);
  EXPECT_TRUE(DeleteDC(hdc));
}

// The page the driver composes from its bands is the page a memory DC of
// the page's size draws, for bands that divide the page and bands that do
// not, at one bit and 24 bits per pixel, and without banding.
TEST_F(PrinterDcTest, TheComposedBandsEqualTheSameDrawingOnAMemoryDc) {
  // The 40 rows split into five bands of 8, or five of 7 and a last one of 5; into four of 10, or
  // three of 13 and a last one of 1. A band of 0 turns banding off. Bands of 7, 10 and 13 also
  // start in the middle of the 8-row hatch, where a pattern restarted in each band would show.
  struct Case {
    int bits;
    int band;
  } cases[] = {{1, 8}, {1, 7}, {1, 0}, {24, 10}, {24, 13}, {24, 0}};
  for (const Case &c : cases) {
    std::string settings = "width=64,height=40,format=" + std::to_string(c.bits) + ",band=" + std::to_string(c.band);
    fake_.Configure(settings.c_str());
    HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr) << settings;
    DOCINFOW doc{sizeof doc, u"Scene", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    DrawScene(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    std::vector<BYTE> page = fake_.Page(0);
    std::vector<BYTE> memory = DrawnOnMemory(64, 40, c.bits);
    // At one bit a row has 8 bytes and the page 320; at 24 bits a row has 192 and the page 7680.
    ASSERT_EQ(page.size(), memory.size()) << settings;
    EXPECT_TRUE(page == memory) << settings;
    // Something was drawn at all.
    EXPECT_NE(std::count(page.begin(), page.end(), BYTE(0xFF)), std::ptrdiff_t(page.size())) << settings;
  }
}

// Blits the driver hooks reach it with their objects; a refused one is
// drawn by the raster instead. Either way the page is the memory DC's.
TEST_F(PrinterDcTest, HookedBlitsReachTheDriverAndRefusedOnesTheRaster) {
  auto draw = [](HDC hdc) {
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(hdc, hatch);
    HRGN clip = CreateRectRgn(0, 0, 30, 40);
    HRGN second = CreateRectRgn(40, 10, 60, 30);
    // The union falls into four rectangles: x 0 to 30 in rows 0 to 10, both 0 to 30 and 40 to 60
    // in rows 10 to 30, and 0 to 30 again below. That is the complex:4 expected later.
    CombineRgn(clip, clip, second, RGN_OR);
    SelectClipRgn(hdc, clip);
    PatBlt(hdc, 2, 2, 56, 30, PATCOPY);
    // With the clip taken off, the blits below reach the driver with a plain rectangle as their
    // clip.
    SelectClipRgn(hdc, nullptr);
    SelectObject(hdc, old);
    DeleteObject(hatch);
    DeleteObject(clip);
    DeleteObject(second);
    // A source of stripes.
    HDC source = CreateCompatibleDC(hdc);
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header = {sizeof info.header, 16, -16, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colours[1] = {255, 255, 255, 0};
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(source, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(source, dib);
    PatBlt(source, 0, 0, 16, 16, WHITENESS);
    for (int x = 0; x < 16; x += 4) PatBlt(source, x, 0, 2, 16, BLACKNESS);
    // A copy at equal size is expected at the driver as CopyBits; the next call enlarges 8 by 8 to
    // 32 by 12 and arrives as StretchBlt.
    BitBlt(hdc, 40, 2, 16, 16, source, 0, 0, SRCCOPY);
    StretchBlt(hdc, 4, 24, 32, 12, source, 0, 0, 8, 8, SRCCOPY);
    SelectObject(source, oldBitmap);
    DeleteObject(dib);
    DeleteDC(source);
  };
  // hooks=0x403 brings these three kinds of blit to the driver. A refused call is recorded as
  // well, so the expected lines are the same with and without refuse, and the page comparison
  // checks what was drawn in its place.
  const char *cases[] = {"width=64,height=40,hooks=0x403", "width=64,height=40,hooks=0x403,refuse=BitBlt+CopyBits+StretchBlt",
                         "width=64,height=40,hooks=0x403,band=16",
                         "width=64,height=40,hooks=0x403,band=16,refuse=BitBlt+CopyBits+StretchBlt"};
  for (const char *settings : cases) {
    fake_.Configure(settings);
    HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc{sizeof doc, u"Blits", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    draw(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    if (std::string(settings).find("band") == std::string::npos) {
      // PATCOPY has the raster code F0, which stands twice in f0f0. dest holds edges, not sizes:
      // 56 by 30 pixels from 2,2 end at 58,32. mode=1 is BLACKONWHITE, the default stretch mode.
      std::vector<std::string> want = {
          "BitBlt rop=f0f0 dest=2,2,58,32 src=- mask=no clip=complex:4 brush=hatch4:8x8",
          "CopyBits dest=40,2,56,18 src=0,0 clip=rect:40,2,56,18 xlate=6",
          "StretchBlt dest=4,24,36,36 src=0,0,8,8 mode=1 clip=rect:4,24,36,36",
      };
      std::vector<std::string> got;
      // Lines are collected one kind after the other, so this checks the details of the calls but
      // not the order among the kinds.
      for (const char *prefix : {"BitBlt", "CopyBits", "StretchBlt"})
        for (const std::string &line : fake_.Lines(prefix)) got.push_back(line);
      EXPECT_EQ(got, want) << settings;
    } else {
      // Each band gets the calls that reach into it, in its own
      // coordinates, between the banding calls.
      std::vector<std::string> words;
      for (const std::string &line : fake_.Record()) {
        std::string word = line.substr(0, line.find(' '));
        if (word == "StartBanding" || word == "NextBand" || word == "BitBlt" || word == "CopyBits" || word == "StretchBlt")
          words.push_back(word);
      }
      // The hatched block covers rows 2 to 32 and the copy rows 2 to 18, so both fall in the first
      // two bands. The stretched blit covers rows 24 to 36 and falls in the second and third.
      EXPECT_EQ(words, (std::vector<std::string>{"StartBanding", "BitBlt", "CopyBits", "NextBand", "BitBlt", "CopyBits",
                                                 "StretchBlt", "NextBand", "StretchBlt", "NextBand"}))
          << settings;
      // In the band that starts at row 32, rows 24 to 36 become -8 to 4. The destination keeps its
      // full height, which preserves the scaling, and the clip limits it to rows 0 to 4.
      EXPECT_EQ(fake_.Lines("StretchBlt").back(), "StretchBlt dest=4,-8,36,4 src=0,0,8,8 mode=1 clip=rect:4,0,36,4") << settings;
    }
    std::vector<BYTE> page = fake_.Page(0);
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header = {sizeof info.header, 64, -40, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colours[1] = {255, 255, 255, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, 64, 40, WHITENESS);
    draw(dc);
    GdiFlush();
    std::vector<BYTE> want_bits(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + 8 * 40);
    EXPECT_TRUE(page == want_bits) << settings;
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
  }
}

// Solid one-pixel lines reach a driver that hooks DrvLineTo, segment by
// segment, in each band they cross; styled ones and refused ones are the
// raster's. The page is the memory DC's either way.
TEST_F(PrinterDcTest, HookedLinesReachDrvLineTo) {
  auto draw = [](HDC hdc) {
    // This diagonal and the two sides of the zigzag are the three solid segments counted below;
    // the dashed line adds none.
    MoveToEx(hdc, 0, 0, nullptr);
    LineTo(hdc, 63, 39);
    POINT zig[] = {{2, 30}, {20, 4}, {40, 30}};
    Polyline(hdc, zig, 3);
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(hdc, dashed);
    MoveToEx(hdc, 0, 20, nullptr);
    LineTo(hdc, 63, 20);
    SelectObject(hdc, old);
    DeleteObject(dashed);
  };
  // A refused LineTo is still recorded, so that case counts 3 as well. With bands of 16 the
  // diagonal crosses all three, while the zigzag's sides, between rows 4 and 30, each cross the
  // first two.
  struct Case {
    const char *settings;
    size_t lines;  // DrvLineTo calls
  } cases[] = {{"width=64,height=40,hooks=0x100", 3},
               {"width=64,height=40,hooks=0x100,refuse=LineTo", 3},
               {"width=64,height=40,hooks=0x100,band=16", 7},  // 3 + 2 + 2 bands crossed
               {"width=64,height=40,hooks=0", 0}};
  for (const Case &c : cases) {
    fake_.Configure(c.settings);
    HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc{sizeof doc, u"Lines", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    draw(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    std::vector<std::string> lines = fake_.Lines("LineTo");
    EXPECT_EQ(lines.size(), c.lines) << c.settings;
    if (!lines.empty() && std::string(c.settings).find("band") == std::string::npos) {
      // mix=d0d holds R2_COPYPEN, which is 13 or 0xd, twice. The bounds end one past the last
      // point: 64,40 for 63,39. Under banding the coordinates would differ from band to band, so
      // the text is compared without it.
      EXPECT_EQ(lines[0], "LineTo 0,0-63,39 bounds=0,0,64,40 mix=d0d clip=trivial brush=0") << c.settings;
    }
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header = {sizeof info.header, 64, -40, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colours[1] = {255, 255, 255, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, 64, 40, WHITENESS);
    draw(dc);
    GdiFlush();
    std::vector<BYTE> want(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + 8 * 40);
    EXPECT_TRUE(fake_.Page(0) == want) << c.settings;
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
  }
}

// Region fills reach a driver that hooks DrvPaint with the region as the
// clip; refused or unhooked ones are the raster's.
TEST_F(PrinterDcTest, HookedRegionFillsReachDrvPaint) {
  auto draw = [](HDC hdc) {
    HRGN region = CreateEllipticRgn(4, 4, 60, 36);
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
    FillRgn(hdc, region, hatch);
    SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    // R2_NOT inverts what is already there, so the ellipse has to be filled first. A row painted
    // twice would come back to its old state and a row left out would keep it; both would differ
    // from the memory DC.
    SetROP2(hdc, R2_NOT);
    HRGN box = CreateRectRgn(10, 10, 30, 30);
    PaintRgn(hdc, box);
    SetROP2(hdc, R2_COPYPEN);
    DeleteObject(box);
    DeleteObject(hatch);
    DeleteObject(region);
  };
  for (const char *settings : {"width=64,height=40,hooks=0x10", "width=64,height=40,hooks=0x10,refuse=Paint",
                               "width=64,height=40,hooks=0x10,band=16", "width=64,height=40,hooks=0x10,band=16,refuse=Paint"}) {
    fake_.Configure(settings);
    HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc{sizeof doc, u"Regions", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    draw(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    std::vector<std::string> paints = fake_.Lines("Paint");
    // The ellipse lies in rows 4 to 36 and the box in rows 10 to 30, so with bands of 16 only the
    // ellipse reaches the third band.
    bool banding = std::string(settings).find("band") != std::string::npos;
    EXPECT_EQ(paints.size(), banding ? 5u : 2u) << settings;  // the ellipse in 3 bands, the box in 2
    // The count is tested again because a failed EXPECT_EQ does not stop the test, and the lines
    // below index two elements.
    if (!banding && paints.size() == 2) {
      EXPECT_EQ(paints[0].substr(0, 27), "Paint mix=d0d clip=complex:") << settings;
      EXPECT_EQ(paints[1], "Paint mix=606 clip=rect:10,10,30,30 brush=0") << settings;
    }
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header = {sizeof info.header, 64, -40, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colours[1] = {255, 255, 255, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, 64, 40, WHITENESS);
    draw(dc);
    GdiFlush();
    std::vector<BYTE> want(static_cast<BYTE *>(bits), static_cast<BYTE *>(bits) + 8 * 40);
    EXPECT_TRUE(fake_.Page(0) == want) << settings;
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
  }
}

// The band memory comes from the test, with an inaccessible page right
// before and right after it: drawing that strays outside the band would
// fault.
class GuardedBand {
 public:
  // Maps the band's pages with one more page on each side, all without access, then opens only the
  // middle. The size is rounded up to whole pages: with pages of 4096 bytes, 64 bytes take 4096
  // and 4097 take 8192.
  explicit GuardedBand(size_t size) : size_(size) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    span_ = (size + page_ - 1) / page_ * page_;
    base_ = static_cast<BYTE *>(mmap(nullptr, span_ + 2 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + page_, span_, PROT_READ | PROT_WRITE);
  }
  ~GuardedBand() { munmap(base_, span_ + 2 * page_); }
  // The band ends right at the guard page after it.
  BYTE *Band() const { return base_ + page_ + span_ - size_; }
  size_t Size() const { return size_; }

 private:
  size_t size_, page_, span_;
  BYTE *base_;
};

TEST_F(PrinterDcTest, DrawingStaysInsideAGuardedBand) {
  // 256 pixels at one bit: 32 bytes a row; bands of 128 rows fill one
  // memory page exactly, so both of its ends are guarded.
  GuardedBand band(32 * 128);
  // The memory is handed over before the DC is created, so that it is in place when bands are
  // needed. It must outlive the DC, which is deleted before band goes out of scope.
  fake_.UseBandMemory(band.Band(), ULONG(band.Size()));
  fake_.Configure("width=256,height=300,format=1,band=128");
  HDC hdc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, u"Guarded", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  DrawScene(hdc);
  PatBlt(hdc, -100, -100, 400, 400, BLACKNESS);  // far over every edge
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  std::vector<BYTE> page = fake_.Page(0);
  // The blit covers x and y from -100 to 300 and with them the whole page of 256 by 300 pixels.
  // Black is a clear bit, so the 32 * 300 = 9600 bytes must be 0.
  EXPECT_EQ(std::count(page.begin(), page.end(), BYTE(0)), std::ptrdiff_t(page.size()));
}

TEST(GuardedBandTest, AWriteOutsideTheBandFaults) {
  // The threadsafe style runs a death test in a newly started copy of the test program instead of
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GuardedBand band(64);
  band.Band()[63] = 1;
  EXPECT_DEATH(band.Band()[64] = 1, "");
  // With pages of 4096 bytes the band starts 4032 bytes into the open page, so the byte just
  // before it is writable too. Going back 4096 bytes lands in the guard page in front.
  EXPECT_DEATH((band.Band() - 4096)[0] = 1, "");
}

}  // namespace
