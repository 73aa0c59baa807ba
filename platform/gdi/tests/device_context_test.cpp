// Device contexts: kinds, GetDeviceCaps, SaveDC and RestoreDC, the state
// a new DC starts with.

#include <windows.h>

#include <gtest/gtest.h>

#include "owned_handle.h"

namespace {

using quiv::testing::OwnedDC;
using quiv::testing::OwnedObject;

TEST(DeviceContext, NewDcState) {
  OwnedDC dc(CreateCompatibleDC(nullptr));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  // A new memory DC holds a 1x1 monochrome bitmap.
  BITMAP bm;
  ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
}

TEST(DeviceContext, ModeSettersCheckTheirRange) {
  OwnedDC dc(CreateCompatibleDC(nullptr));
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc, 0), 0);
  EXPECT_EQ(SetROP2(dc, R2_LAST + 1), 0);
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  EXPECT_EQ(SetBkMode(dc, 3), 0);
  EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
}

// The screen's answers (a 1024x768 display at 24 bits and 96 dpi);
// memory and information DCs answer for the device they were made for.
TEST(DeviceContext, ScreenCapabilities) {
  OwnedDC screen(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
  OwnedDC memory(CreateCompatibleDC(screen));
  OwnedDC info(CreateICW(u"display", nullptr, nullptr, nullptr));
  struct {
    int index, value;
  } cases[] = {
      {TECHNOLOGY, DT_RASDISPLAY},
      {HORZRES, 1024},
      {VERTRES, 768},
      {HORZSIZE, 271},
      {VERTSIZE, 203},
      {BITSPIXEL, 24},
      {PLANES, 1},
      {LOGPIXELSX, 96},
      {LOGPIXELSY, 96},
      {NUMCOLORS, -1},
      {SIZEPALETTE, 0},
      {NUMRESERVED, 20},
      {COLORRES, 24},
      {CLIPCAPS, CP_RECTANGLE},
      {RASTERCAPS, 0xBE99},
      {CURVECAPS, 511},
      {LINECAPS, 254},
      {POLYGONALCAPS, 255},
      {TEXTCAPS, 0x79F7},
      {ASPECTX, 36},
      {ASPECTXY, 51},
      {PHYSICALWIDTH, 0},
      {DESKTOPHORZRES, 1024},
      {1, 0},
      {200, 0},
  };
  for (HDC dc : {screen.get(), memory.get(), info.get()})
    for (const auto &c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << "index " << c.index;
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  // Only the display is a device here.
  EXPECT_EQ(CreateDCA("WINSPOOL", "No such printer", nullptr, nullptr), nullptr);
}

TEST(DeviceContext, SaveAndRestoreLevels) {
  OwnedDC dc(CreateCompatibleDC(nullptr));
  HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  EXPECT_EQ(SaveDC(dc), 1);
  SetBkColor(dc, RGB(1, 1, 1));
  SelectObject(dc, pen);
  SetMapMode(dc, MM_LOMETRIC);
  EXPECT_EQ(SaveDC(dc), 2);
  SetBkColor(dc, RGB(2, 2, 2));
  SetWindowOrgEx(dc, 5, 5, nullptr);
  EXPECT_EQ(SaveDC(dc), 3);
  SetBkColor(dc, RGB(3, 3, 3));

  // -1 is the last saved state.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetBkColor(dc), RGB(2, 2, 2));
  POINT org;
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org.x, 5);
  // Levels that were never saved, or are gone, are refused.
  EXPECT_FALSE(RestoreDC(dc, 3));
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_FALSE(RestoreDC(dc, -3));
  // Back to level 1 drops level 2 too.
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(RestoreDC(dc, 1));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(SaveDC(dc), 1);
}

// RestoreDC brings back the bitmap a memory DC drew into.
TEST(DeviceContext, RestoreReselectsTheBitmap) {
  OwnedObject<HBITMAP> first(CreateBitmap(2, 2, 1, 24, nullptr));
  OwnedDC dc(CreateCompatibleDC(nullptr));
  HBITMAP second = CreateBitmap(2, 2, 1, 24, nullptr);
  SelectObject(dc, first);
  SetPixel(dc, 0, 0, RGB(10, 20, 30));
  SaveDC(dc);
  SelectObject(dc, second);
  SetPixel(dc, 0, 0, RGB(40, 50, 60));
  RestoreDC(dc, -1);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), first.get());
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
  // The bitmap the DC no longer selects goes; the selected one after the DC.
  EXPECT_TRUE(DeleteObject(second));
  dc.Reset();
  EXPECT_TRUE(DeleteObject(first.Release()));
}

}  // namespace
