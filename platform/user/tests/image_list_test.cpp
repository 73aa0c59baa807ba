// Image lists: images cut from bitmaps, their masks from a colour or a mask
// bitmap or an icon, and how each drawing style puts them on a DC.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "test_machine.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255), kGreen = RGB(0, 255, 0), kYellow = RGB(255, 255, 0);

// A 32-bpp DIB section to draw on, filled with one colour.
class Canvas {
 public:
  Canvas(int cx, int cy, COLORREF fill) : cx_(cx) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT r{0, 0, cx, cy};
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    DWORD v = bits_[y * cx_ + x];
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
  }

 private:
  int cx_;
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ old_;
  DWORD *bits_ = nullptr;
};

class ImageListTest : public ::testing::Test {
 protected:
  HBITMAP Strip() { return LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(300)); }
  quiv::testing::TestMachine machine_;
};

TEST_F(ImageListTest, MaskedByAColourAndDrawnEachWay) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 2);
  ASSERT_NE(list, nullptr);
  HBITMAP strip = Strip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
  EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 3);  // a second strip follows the first
  DeleteObject(strip);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);

  // Each style: the pixel outside the square (0, 0) and inside it (8, 8).
  struct Case {
    const char *what;
    int image;
    UINT style;
    COLORREF background;
    COLORREF outside, inside;
  };
  const Case cases[] = {
      {"transparent", 0, ILD_TRANSPARENT, CLR_NONE, kGreen, RGB(255, 0, 0)},
      {"normal without a background is transparent", 1, ILD_NORMAL, CLR_NONE, kGreen, RGB(0, 128, 0)},
      {"normal on the list's background", 2, ILD_NORMAL, kYellow, kYellow, RGB(0, 0, 255)},
      {"transparent over a background", 2, ILD_TRANSPARENT, kYellow, kGreen, RGB(0, 0, 255)},
      {"the mask", 0, ILD_MASK, CLR_NONE, RGB(255, 255, 255), RGB(0, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ImageList_SetBkColor(list, c.background);
    Canvas canvas(20, 20, kGreen);
    EXPECT_TRUE(ImageList_Draw(list, c.image, canvas.dc(), 2, 2, c.style));
    EXPECT_EQ(canvas.At(2, 2), c.outside);
    EXPECT_EQ(canvas.At(10, 10), c.inside);
    EXPECT_EQ(canvas.At(19, 19), kGreen);  // nothing past the image
  }
  // Selected: the highlight colour over every other pixel.
  ImageList_SetBkColor(list, CLR_NONE);
  Canvas selected(20, 20, kGreen);
  ImageList_Draw(list, 0, selected.dc(), 0, 0, ILD_SELECTED);
  EXPECT_EQ(selected.At(9, 8), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(selected.At(8, 8), RGB(255, 0, 0));

  EXPECT_FALSE(ImageList_Draw(list, 6, selected.dc(), 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list, -1, selected.dc(), 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(nullptr));
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR, 1, 1), nullptr);
}

TEST_F(ImageListTest, MaskBitmapsIconsAndResources) {
  // A list without ILC_MASK draws every pixel.
  HIMAGELIST opaque = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  HBITMAP strip = Strip();
  EXPECT_EQ(ImageList_Add(opaque, strip, nullptr), 0);
  Canvas plain(16, 16, kGreen);
  ImageList_Draw(opaque, 1, plain.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(plain.At(0, 0), kMagenta);
  ImageList_Destroy(opaque);

  // A mask bitmap: white is transparent.
  HIMAGELIST masked = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP mask = CreateBitmap(48, 16, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  RECT all{0, 0, 48, 16}, left{0, 0, 8, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(ImageList_Add(masked, strip, mask), 0);
  DeleteObject(mask);
  DeleteObject(strip);
  Canvas canvas(16, 16, kGreen);
  ImageList_Draw(masked, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(canvas.At(2, 2), kGreen);     // under the white half of the mask
  EXPECT_EQ(canvas.At(12, 2), kMagenta);  // under the black half
  EXPECT_EQ(canvas.At(8, 8), RGB(255, 0, 0));

  // An icon replaces an image or goes at the end, scaled to the list's size.
  BYTE andBits[8 * 2] = {}, xorBits[8 * 8 * 4];                                     // mono rows are word-aligned
  for (int i = 0; i < 64; ++i) reinterpret_cast<DWORD *>(xorBits)[i] = 0x000000FF;  // blue
  for (int row = 0; row < 4; ++row) andBits[row * 2] = 0xFF;                        // the top rows transparent
  ICONINFO info{TRUE, 0, 0, CreateBitmap(8, 8, 1, 1, andBits), CreateBitmap(8, 8, 1, 32, xorBits)};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ImageList_AddIcon(masked, icon), 3);
  EXPECT_EQ(ImageList_ReplaceIcon(masked, 1, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(masked, 9, icon), -1);
  DestroyIcon(icon);
  Canvas iconCanvas(16, 16, kGreen);
  ImageList_Draw(masked, 3, iconCanvas.dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(iconCanvas.At(15, 2), kGreen);
  EXPECT_EQ(iconCanvas.At(15, 12), RGB(0, 0, 255));
  ImageList_Destroy(masked);

  // From the module's bitmap, magenta transparent.
  HIMAGELIST loaded = ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(300), 16, 1, kMagenta, IMAGE_BITMAP, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(loaded), 3);
  Canvas fromResource(16, 16, kGreen);
  ImageList_Draw(loaded, 2, fromResource.dc(), 0, 0, ILD_NORMAL);
  EXPECT_EQ(fromResource.At(0, 0), kGreen);
  EXPECT_EQ(fromResource.At(8, 8), RGB(0, 0, 255));
  ImageList_Destroy(loaded);
  EXPECT_EQ(ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(999), 16, 1, kMagenta, IMAGE_BITMAP, 0), nullptr);
}

}  // namespace
