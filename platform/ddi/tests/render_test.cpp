// The engine's rendering on bitmap surfaces draws what GDI draws on a
// memory DC: each Eng call beside the Win32 calls that mean the same, at
// one bit and 24 bits per pixel, on bottom-up engine bitmaps, compared
// byte for byte.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "quiv/ddi/engine_objects.h"

using namespace quiv::ddi;

namespace {

constexpr int kWidth = 61, kHeight = 37;

// A memory DC over a top-down DIB of the format.
class MemoryPage {
 public:
  explicit MemoryPage(int bits) : bits_(bits) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kWidth;
    info.header.biHeight = -kHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bits);
    info.colours[1] = {255, 255, 255, 0};
    dc_ = CreateCompatibleDC(nullptr);
    dib_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &pixels_, nullptr, 0);
    old_ = SelectObject(dc_, dib_);
    PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS);
  }
  ~MemoryPage() {
    SelectObject(dc_, old_);
    DeleteObject(dib_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  std::vector<BYTE> Rows() const {
    GdiFlush();
    const BYTE *p = static_cast<const BYTE *>(pixels_);
    return std::vector<BYTE>(p, p + Stride() * kHeight);
  }
  size_t Stride() const { return size_t((kWidth * bits_ + 31) / 32 * 4); }

 private:
  int bits_;
  HDC dc_;
  HBITMAP dib_;
  HGDIOBJ old_;
  void *pixels_ = nullptr;
};

// An engine bitmap of the format, bottom-up over memory of the test's,
// erased to white; its rows read back top first.
class EnginePage {
 public:
  explicit EnginePage(int bits) : bits_(bits) {
    // Zero first, as a DIB section is, so the rows' padding compares too.
    memory_.assign(Stride() * kHeight, 0);
    bitmap_ = EngCreateBitmap({kWidth, kHeight}, LONG(Stride()), bits == 1 ? BMF_1BPP : BMF_24BPP, 0, memory_.data());
    so_ = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    RECTL all{0, 0, kWidth, kHeight};
    EngEraseSurface(so_, &all, bits == 1 ? 1 : 0xFFFFFF);
  }
  ~EnginePage() {
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap_));
  }
  SURFOBJ *So() const { return so_; }
  std::vector<BYTE> Rows() const {
    std::vector<BYTE> rows;
    for (int y = 0; y < kHeight; ++y) {
      const BYTE *row = static_cast<const BYTE *>(so_->pvScan0) + ptrdiff_t(y) * so_->lDelta;
      rows.insert(rows.end(), row, row + Stride());
    }
    return rows;
  }
  size_t Stride() const { return size_t((kWidth * bits_ + 31) / 32 * 4); }

 private:
  int bits_;
  std::vector<BYTE> memory_;
  HBITMAP bitmap_;
  SURFOBJ *so_;
};

// A solid brush of a colour as the surface's pixel value.
EngineBrush Solid(int bits, COLORREF colour) {
  EngineBrush brush;
  BrushSource source;
  source.kind = BrushSource::kSolid;
  source.colour = colour;
  EnginePalette palette;
  if (bits == 1) {
    palette.mode = PAL_INDEXED;
    palette.colours = {0x000000, 0xFFFFFF};
  }
  brush.Set(source, palette);
  return brush;
}

EngineBrush Hatch(ULONG style, COLORREF colour, COLORREF background) {
  EngineBrush brush;
  BrushSource source;
  source.kind = BrushSource::kHatch;
  source.hatch = style;
  source.colour = colour;
  source.background = background;
  brush.Set(source, EnginePalette());
  return brush;
}

// Three rectangles in two bands.
const quiv::gdi::RectList kClip = {{2, 3, 20, 15}, {30, 3, 50, 15}, {10, 15, 40, 30}};

HRGN ClipRegion() {
  HRGN all = CreateRectRgn(0, 0, 0, 0);
  for (const RECT &r : kClip) {
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(all, all, part, RGN_OR);
    DeleteObject(part);
  }
  return all;
}

EnginePath Figure(std::vector<POINT> pixels, bool closed) {
  EnginePath path;
  path.path.MoveTo({pixels[0].x * 16, pixels[0].y * 16});
  for (size_t i = 1; i < pixels.size(); ++i) path.path.LineTo({pixels[i].x * 16, pixels[i].y * 16});
  if (closed) path.path.CloseFigure();
  path.Finish();
  return path;
}

const std::vector<POINT> kStar = {{30, 2}, {40, 34}, {5, 12}, {56, 12}, {20, 34}};

struct Case {
  const char *name;
  std::function<void(SURFOBJ *, int bits)> engine;
  std::function<void(HDC)> gdi;
};

class RenderTest : public ::testing::TestWithParam<int> {};

TEST_P(RenderTest, EachCallDrawsWhatTheMemoryDcDraws) {
  const int bits = GetParam();
  Case cases[] = {
      {"bitblt pattern through a complex clip",
       [](SURFOBJ *so, int) {
         EngineClip clip;
         clip.Set(kClip, {0, 0, kWidth, kHeight});
         EngineBrush brush = Hatch(HS_DIAGCROSS, RGB(0, 0, 0), RGB(255, 255, 255));
         RECTL target{1, 1, 55, 33};
         POINTL origin{0, 0};
         EngBitBlt(so, nullptr, nullptr, &clip.co, nullptr, &target, nullptr, nullptr, &brush.bo, &origin, 0xF0F0);
       },
       [](HDC dc) {
         HRGN clip = ClipRegion();
         SelectClipRgn(dc, clip);
         HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
         HGDIOBJ old = SelectObject(dc, brush);
         PatBlt(dc, 1, 1, 54, 32, PATCOPY);
         SelectObject(dc, old);
         DeleteObject(brush);
         SelectClipRgn(dc, nullptr);
         DeleteObject(clip);
       }},
      {"paint fills the clip with the mix",
       [](SURFOBJ *so, int bits) {
         EngineClip clip;
         clip.Set(kClip, {0, 0, kWidth, kHeight});
         EngineBrush black = Solid(bits, RGB(0, 0, 0));
         EngPaint(so, &clip.co, &black.bo, nullptr, R2_COPYPEN | R2_COPYPEN << 8);
         EngineClip whole;
         whole.Set({{5, 5, 45, 20}}, {0, 0, kWidth, kHeight});
         EngPaint(so, &whole.co, &black.bo, nullptr, R2_NOT | R2_NOT << 8);
       },
       [](HDC dc) {
         HRGN clip = ClipRegion();
         FillRgn(dc, clip, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         DeleteObject(clip);
         PatBlt(dc, 5, 5, 40, 15, DSTINVERT);
       }},
      {"erase and line to",
       [](SURFOBJ *so, int bits) {
         RECTL r{3, 4, 30, 20};
         EngEraseSurface(so, &r, 0);
         EngineBrush white = Solid(bits, RGB(255, 255, 255));
         EngineBrush black = Solid(bits, RGB(0, 0, 0));
         EngLineTo(so, nullptr, &white.bo, 0, 0, 40, 25, nullptr, R2_COPYPEN);
         EngLineTo(so, nullptr, &black.bo, 60, 0, 2, 36, nullptr, R2_COPYPEN);
       },
       [](HDC dc) {
         PatBlt(dc, 3, 4, 27, 16, BLACKNESS);
         SelectObject(dc, GetStockObject(WHITE_PEN));
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 40, 25);
         SelectObject(dc, GetStockObject(BLACK_PEN));
         MoveToEx(dc, 60, 0, nullptr);
         LineTo(dc, 2, 36);
       }},
      {"a styled cosmetic stroke: a style unit is a pixel without a device",
       [](SURFOBJ *so, int bits) {
         EnginePath zig = Figure({{4, 30}, {20, 5}, {36, 30}, {56, 5}}, false);
         EngineBrush black = Solid(bits, RGB(0, 0, 0));
         FLOAT_LONG style[4];
         style[0].l = 6, style[1].l = 3, style[2].l = 3, style[3].l = 3;
         LINEATTRS styled{};
         styled.fl = LA_STYLED;
         styled.cstyle = 4;
         styled.pstyle = style;
         EngStrokePath(so, &zig.po, nullptr, nullptr, &black.bo, nullptr, &styled, R2_COPYPEN);
       },
       [](HDC dc) {
         LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
         // User style entries count three pixels each on a memory DC.
         const DWORD entries[] = {2, 1, 1, 1};
         HPEN pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 4, entries);
         HGDIOBJ old = SelectObject(dc, pen);
         POINT zig[] = {{4, 30}, {20, 5}, {36, 30}, {56, 5}};
         Polyline(dc, zig, 4);
         SelectObject(dc, old);
         DeleteObject(pen);
       }},
      {"fill and stroke paths, both fill modes",
       [](SURFOBJ *so, int bits) {
         EnginePath star = Figure(kStar, true);
         EngineBrush black = Solid(bits, RGB(0, 0, 0));
         EngineBrush white = Solid(bits, RGB(255, 255, 255));
         EngFillPath(so, &star.po, nullptr, &black.bo, nullptr, R2_COPYPEN, FP_WINDINGMODE);
         EnginePath box = Figure({{8, 8}, {52, 8}, {52, 28}, {8, 28}}, true);
         EngFillPath(so, &box.po, nullptr, &white.bo, nullptr, R2_XORPEN, FP_ALTERNATEMODE);
         LINEATTRS cosmetic{};
         EngStrokePath(so, &star.po, nullptr, nullptr, &white.bo, nullptr, &cosmetic, R2_COPYPEN);
       },
       [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         SetPolyFillMode(dc, WINDING);
         BeginPath(dc);
         Polygon(dc, kStar.data(), int(kStar.size()));
         EndPath(dc);
         FillPath(dc);
         SetROP2(dc, R2_XORPEN);
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
         SetPolyFillMode(dc, ALTERNATE);
         BeginPath(dc);
         POINT box[] = {{8, 8}, {52, 8}, {52, 28}, {8, 28}};
         Polygon(dc, box, 4);
         EndPath(dc);
         FillPath(dc);
         SetROP2(dc, R2_COPYPEN);
         SelectObject(dc, GetStockObject(WHITE_PEN));
         BeginPath(dc);
         Polygon(dc, kStar.data(), int(kStar.size()));
         EndPath(dc);
         StrokePath(dc);
       }},
      {"wide strokes",
       [](SURFOBJ *so, int bits) {
         EnginePath zig = Figure({{4, 30}, {20, 5}, {36, 30}, {56, 5}}, false);
         EngineBrush black = Solid(bits, RGB(0, 0, 0));
         LINEATTRS wide{};
         wide.fl = LA_GEOMETRIC;
         wide.elWidth.e = 5.0f;
         wide.iEndCap = ENDCAP_SQUARE;
         wide.iJoin = JOIN_BEVEL;
         EngineXform identity;
         EngStrokePath(so, &zig.po, nullptr, &identity.xo, &black.bo, nullptr, &wide, R2_COPYPEN);
       },
       [](HDC dc) {
         LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
         HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 5, &brush, 0, nullptr);
         HGDIOBJ old = SelectObject(dc, pen);
         BeginPath(dc);
         POINT zig[] = {{4, 30}, {20, 5}, {36, 30}, {56, 5}};
         Polyline(dc, zig, 4);
         EndPath(dc);
         StrokePath(dc);
         SelectObject(dc, old);
         DeleteObject(pen);
       }},
  };
  for (const Case &c : cases) {
    EnginePage engine(bits);
    c.engine(engine.So(), bits);
    MemoryPage memory(bits);
    c.gdi(memory.Dc());
    std::vector<BYTE> want = memory.Rows(), got = engine.Rows();
    EXPECT_TRUE(want == got) << c.name << " at " << bits << " bpp";
    EXPECT_NE(std::count(got.begin(), got.end(), BYTE(0xFF)), std::ptrdiff_t(got.size())) << c.name;
  }
}

TEST_P(RenderTest, BlitsBetweenSurfaces) {
  const int bits = GetParam();
  // A source of stripes, blitted, copied and stretched.
  EnginePage source(bits);
  MemoryPage sourceDc(bits);
  for (int i = 0; i < 6; ++i) {
    RECTL stripe{i * 10, 0, i * 10 + 5, kHeight};
    EngEraseSurface(source.So(), &stripe, 0);
    PatBlt(sourceDc.Dc(), i * 10, 0, 5, kHeight, BLACKNESS);
  }
  ASSERT_TRUE(source.Rows() == sourceDc.Rows());

  EnginePage engine(bits);
  RECTL copy{2, 2, 30, 20};
  POINTL from{7, 3};
  EXPECT_TRUE(EngCopyBits(engine.So(), source.So(), nullptr, nullptr, &copy, &from));
  RECTL into{30, 10, 60, 36}, out{0, 0, 15, 13};
  EXPECT_TRUE(
      EngStretchBlt(engine.So(), source.So(), nullptr, nullptr, nullptr, nullptr, nullptr, &into, &out, nullptr, COLORONCOLOR));
  RECTL inverted{0, 22, 25, 36};
  EXPECT_TRUE(EngBitBlt(engine.So(), source.So(), nullptr, nullptr, nullptr, &inverted, &from, nullptr, nullptr, nullptr,
                        0x3333));  // NOTSRCCOPY
  MemoryPage memory(bits);
  BitBlt(memory.Dc(), 2, 2, 28, 18, sourceDc.Dc(), 7, 3, SRCCOPY);
  SetStretchBltMode(memory.Dc(), COLORONCOLOR);
  StretchBlt(memory.Dc(), 30, 10, 30, 26, sourceDc.Dc(), 0, 0, 15, 13, SRCCOPY);
  BitBlt(memory.Dc(), 0, 22, 25, 14, sourceDc.Dc(), 7, 3, NOTSRCCOPY);
  EXPECT_TRUE(engine.Rows() == memory.Rows());

  // A source that is a device surface has no bits to copy.
  HSURF device = EngCreateDeviceSurface(nullptr, {10, 10}, bits == 1 ? BMF_1BPP : BMF_24BPP);
  SURFOBJ *deviceSo = EngLockSurface(device);
  EXPECT_FALSE(EngCopyBits(engine.So(), deviceSo, nullptr, nullptr, &copy, &from));
  EXPECT_FALSE(EngCopyBits(deviceSo, source.So(), nullptr, nullptr, &copy, &from));
  EngUnlockSurface(deviceSo);
  EngDeleteSurface(device);
}

// A driver's translation table decides an indexed source's pixels, and a
// HALFTONE stretch applies the colour adjustment's negative and reference
// levels.
TEST_P(RenderTest, ADriversTranslationAndColourAdjustmentApply) {
  const int bits = GetParam();
  EnginePage source(1);
  MemoryPage sourceDc(1);
  for (int i = 0; i < 6; ++i) {
    RECTL stripe{i * 10, 0, i * 10 + 5, kHeight};
    EngEraseSurface(source.So(), &stripe, 0);
    PatBlt(sourceDc.Dc(), i * 10, 0, 5, kHeight, BLACKNESS);
  }
  // Black and white swapped by the table.
  ULONG table[2] = {bits == 1 ? 1u : 0xFFFFFFu, 0};
  XLATEOBJ swap{};
  swap.flXlate = XO_TABLE;
  swap.cEntries = 2;
  swap.pulXlate = table;
  EnginePage engine(bits);
  RECTL copy{2, 2, 30, 20};
  POINTL from{7, 3};
  EXPECT_TRUE(EngCopyBits(engine.So(), source.So(), nullptr, &swap, &copy, &from));
  COLORADJUSTMENT negative{sizeof(COLORADJUSTMENT), CA_NEGATIVE, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  RECTL into{30, 10, 58, 28}, out{7, 3, 35, 21};
  EXPECT_TRUE(
      EngStretchBlt(engine.So(), source.So(), nullptr, nullptr, nullptr, &negative, nullptr, &into, &out, nullptr, HALFTONE));
  MemoryPage memory(bits);
  BitBlt(memory.Dc(), 2, 2, 28, 18, sourceDc.Dc(), 7, 3, NOTSRCCOPY);
  BitBlt(memory.Dc(), 30, 10, 28, 18, sourceDc.Dc(), 7, 3, NOTSRCCOPY);
  EXPECT_TRUE(engine.Rows() == memory.Rows());
  if (bits != 24) return;
  // Half grey between a reference black of 40 % and white of 60 % is half
  // of the range between them.
  EnginePage grey(24);
  RECTL all{0, 0, kWidth, kHeight};
  EngEraseSurface(grey.So(), &all, 0x808080);
  COLORADJUSTMENT levels{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 4000, 6000, 0, 0, 0, 0};
  EnginePage target(24);
  RECTL box{0, 0, 4, 4};
  EXPECT_TRUE(EngStretchBlt(target.So(), grey.So(), nullptr, nullptr, nullptr, &levels, nullptr, &box, &box, nullptr, HALFTONE));
  const BYTE *pixel = static_cast<const BYTE *>(target.So()->pvScan0);
  EXPECT_EQ(pixel[0], 0x81);
  EXPECT_EQ(pixel[1], 0x81);
}

INSTANTIATE_TEST_SUITE_P(Depths, RenderTest, ::testing::Values(1, 24));

}  // namespace
