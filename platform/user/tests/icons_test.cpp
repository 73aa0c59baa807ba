// Icons, cursors and bitmaps from the test's own resources (icons_test.rc)
// and files: the directory entry chosen by size, the mask and colour
// planes as DrawIcon puts them down, hot spots, shared handles, the
// colour mapping flags, copies, and the system's stock pictures.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "test_machine.h"

namespace {

// The canvas is filled with this before drawing, so a pixel that still reads it was left alone by
// the draw. It differs from the colours the tests expect an icon to paint, including the pure
// green RGB(0, 255, 0) of the 16 pixel image.
constexpr COLORREF kBackground = RGB(0, 128, 0);

// Gives each test a fresh 64 by 64 memory canvas: a test loads or builds a picture, draws it into
// dc_ and reads single pixels back with GetPixel. Bitmaps that are inspected without being drawn
// go through BitmapPixel, which uses a DC of its own and leaves the canvas alone.
class IconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    // Made from the screen DC, not from dc_: a new memory DC holds a 1 by 1 monochrome bitmap, and
    // a bitmap compatible with that would have no colours.
    bitmap_ = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  void TearDown() override {
    // The first bitmap goes back in before the deletes, because a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear() {
    HBRUSH green = CreateSolidBrush(kBackground);
    RECT all{0, 0, 64, 64};
    // FillRect leaves out the right and bottom edges, so 0 to 64 covers pixels 0 to 63.
    FillRect(dc_, &all, green);
    DeleteObject(green);
  }
  static HINSTANCE Self() { return GetModuleHandleW(nullptr); }
  // The pixels of a bitmap through a memory DC.
  static COLORREF BitmapPixel(HBITMAP bitmap, int x, int y) {
    // The bitmap must not be selected into another DC at this point, since a bitmap can be in only
    // one at a time. It is deselected again below, so the caller may delete it or read another
    // pixel.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the fixture's GDI
  // calls all run while it exists.
  quiv::testing::TestMachine machine_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(IconsTest, LoadIconTakesTheSystemSizeAndDrawsThroughItsMask) {
  HICON icon = LoadIconW(Self(), MAKEINTRESOURCEW(201));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(Self(), MAKEINTRESOURCEW(201)), icon);  // shared: the same handle
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  // An icon's hot spot is its centre: 32 / 2 = 16.
  EXPECT_EQ(info.xHotspot, 16u);
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);  // of the 16 and 32 pixel images, the system size
  // GetIconInfo hands out copies of the two bitmaps, which the caller must delete; the icon itself
  // is not affected.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  ASSERT_TRUE(DrawIcon(dc_, 10, 10, icon));
  EXPECT_EQ(GetPixel(dc_, 10 + 1, 10 + 1), kBackground);  // a transparent corner
  EXPECT_EQ(GetPixel(dc_, 10 + 5, 10 + 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 10 + 16, 10 + 16), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 10 + 31, 10 + 31), kBackground);
  // Column 31 is the icon's last, so column 32 catches a draw that is one pixel too wide.
  EXPECT_EQ(GetPixel(dc_, 10 + 32, 10 + 16), kBackground);
  // Shared icons survive DestroyIcon; a handle that is no icon fails.
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DrawIcon(dc_, 0, 0, icon));
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(uintptr_t(0x1234))));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_CURSOR_HANDLE));
}

TEST_F(IconsTest, LoadImagePicksTheNearestSizeAndDrawIconExStretches) {
  // Without LR_SHARED the handle belongs to the test, so DestroyIcon below really frees it, unlike
  // the shared icon from LoadIconW.
  HICON small = static_cast<HICON>(LoadImageW(Self(), MAKEINTRESOURCEW(201), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  // Zero width and height without DI_DEFAULTSIZE mean the icon's own size: pixel 15 is painted and
  // pixel 16 is not.
  ASSERT_TRUE(DrawIconEx(dc_, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc_, 15, 15), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 16, 16), kBackground);
  // Stretched to 32, over a brush painted first.
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(DrawIconEx(dc_, 20, 20, small, 32, 32, 0, white, DI_NORMAL));
  // Doubled from 16 to 32, the last pixel (31, 31) comes from source pixel (15, 15), the same
  // green as above.
  EXPECT_EQ(GetPixel(dc_, 20 + 31, 20 + 31), RGB(0, 255, 0));
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));

  EXPECT_EQ(LoadImageW(Self(), MAKEINTRESOURCEW(999), IMAGE_ICON, 0, 0, 0), nullptr);
  // Type 7 is none of IMAGE_BITMAP (0), IMAGE_ICON (1) and IMAGE_CURSOR (2), so the call fails on
  // its arguments even though resource 201 exists.
  EXPECT_EQ(LoadImageW(Self(), MAKEINTRESOURCEW(201), 7, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(IconsTest, CursorsKeepTheirHotSpot) {
  HCURSOR cursor = LoadCursorW(Self(), MAKEINTRESOURCEW(202));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  // A cursor's hot spot comes from its resource and is not replaced by the centre as an icon's is.
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 7u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  ASSERT_TRUE(DrawIcon(dc_, 0, 0, cursor));
  EXPECT_EQ(GetPixel(dc_, 7, 7), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 8, 8), kBackground);
  // The standard cursors are shared handles of their own.
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // IDC_ARROW is the integer id 32512, so the ANSI and wide calls ask for the same cursor.
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), arrow);
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), arrow);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  // SetCursor returns the previous cursor; null holds only while nothing earlier in the test has
  // set one.
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(IconsTest, LoadBitmapReadsBottomUpRowsAndMapsColoursOnRequest) {
  HBITMAP bitmap = LoadBitmapW(Self(), MAKEINTRESOURCEW(203));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(BitmapPixel(bitmap, 0, 0), RGB(255, 0, 0));  // the file's last row is the top
  // These three greys are the ones LR_LOADMAP3DCOLORS replaces. A plain load must leave them as
  // they are.
  EXPECT_EQ(BitmapPixel(bitmap, 0, 1), RGB(192, 192, 192));
  EXPECT_EQ(BitmapPixel(bitmap, 2, 1), RGB(223, 223, 223));
  EXPECT_EQ(BitmapPixel(bitmap, 4, 2), RGB(128, 128, 128));
  EXPECT_NE(LoadBitmapW(Self(), MAKEINTRESOURCEW(203)), bitmap);  // a new bitmap each time
  DeleteObject(bitmap);

  HBITMAP mapped = static_cast<HBITMAP>(
      LoadImageW(Self(), MAKEINTRESOURCEW(203), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(BitmapPixel(mapped, 0, 1), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(BitmapPixel(mapped, 2, 1), GetSysColor(COLOR_3DLIGHT));
  // The first pixel of the DIB (its bottom-left) takes the window colour.
  EXPECT_EQ(BitmapPixel(mapped, 0, 2), GetSysColor(COLOR_WINDOW));
  // Red is not one of the mapped greys, so it comes through unchanged.
  EXPECT_EQ(BitmapPixel(mapped, 0, 0), RGB(255, 0, 0));
  // A copy at another size.
  HBITMAP wide = static_cast<HBITMAP>(CopyImage(mapped, IMAGE_BITMAP, 10, 3, LR_COPYDELETEORG));
  ASSERT_NE(wide, nullptr);
  GetObjectW(wide, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 10);
  // Five columns stretched to ten: column 9 comes from source column 4 of the red top row.
  EXPECT_EQ(BitmapPixel(wide, 9, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetObjectType(mapped), 0u);  // the original went with LR_COPYDELETEORG
  DeleteObject(wide);
}

TEST_F(IconsTest, FilesLoadWithLoadFromFile) {
  // The same pictures as files on the machine's disk.
  std::string folder = quiv::testing::SourcePath("platform/user/tests/fixtures");
  // Each byte of the folder is widened to one UTF-16 unit, which is right only for ASCII paths.
  std::u16string ico = u"Z:" + std::u16string(folder.begin(), folder.end()) + u"/two_sizes.ico";
  for (char16_t &c : ico)
    if (c == u'/') c = u'\\';
  HICON icon =
      static_cast<HICON>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(ico.c_str()), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  // "two_sizes.ico" is 13 characters long, so the cut keeps the folder with its trailing
  // backslash.
  std::u16string bmp = ico.substr(0, ico.size() - 13) + u"rows.bmp";
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(bmp.c_str()), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(BitmapPixel(bitmap, 1, 0), RGB(255, 0, 0));
  DeleteObject(bitmap);
  // An .ico read as a bitmap is refused as data, not misread.
  EXPECT_EQ(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(ico.c_str()), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

TEST_F(IconsTest, CreateIconIndirectCopiesTheCallersBitmaps) {
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);  // all 0: every pixel opaque
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, color);
  RECT all{0, 0, 8, 8};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &all, blue);
  DeleteObject(blue);
  // The colour bitmap has to leave this DC before CreateIconIndirect can read it.
  SelectObject(dc, old);
  DeleteDC(dc);
  // The mask comes before the colour bitmap in ICONINFO; both are HBITMAP, so swapping them would
  // still compile.
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  // With the sources deleted before the draw, the pixels can come only from the icon's own copies.
  DeleteObject(color);
  DeleteObject(mask);
  ASSERT_TRUE(DrawIconEx(dc_, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc_, 7, 7), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 8, 8), kBackground);
  HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(DestroyIcon(icon));
  // Wipes the blue left by the first draw, which would otherwise satisfy the check on the copy.
  Clear();
  ASSERT_TRUE(DrawIconEx(dc_, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc_, 3, 3), RGB(0, 0, 255));
  EXPECT_TRUE(DestroyIcon(copy));
  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
}

TEST_F(IconsTest, StockIconsAndBitmaps) {
  for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    HICON icon = LoadIconA(nullptr, id);
    ASSERT_NE(icon, nullptr);
    // The id is an integer carried in a pointer, so the cast to a wide string type is harmless: no
    // characters are read.
    EXPECT_EQ(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(id)), icon);
    ASSERT_TRUE(DrawIcon(dc_, 0, 0, icon));
  }
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(5)), nullptr);
  // OBM_CLOSE is the caption's close button.
  HBITMAP close = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CLOSE));
  ASSERT_NE(close, nullptr);
  BITMAP bm{};
  GetObjectW(close, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 14);
  EXPECT_EQ(BitmapPixel(close, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  // (15, 13) is the last pixel of the 16 by 14 picture; a raised button is light at the top left
  // and dark at the bottom right.
  EXPECT_EQ(BitmapPixel(close, 15, 13), GetSysColor(COLOR_3DDKSHADOW));
  DeleteObject(close);
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace
