// TextOut and ExtTextOut into a 24-bpp DIB section: where the ink lands for
// each alignment, escapement, lpDx, clipping, opaque rectangles, the
// background of OPAQUE mode, underline and strike-out, and the current
// position. The faces differ from Windows' own, so the ink is compared by
// its bounding box (recorded from the Win32 oracle drawing the same calls
// with the same metrics-compatible face), not pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400, kHeight = 200;

struct Box {
  int left, top, right, bottom;
  long ink;
};

class TextCanvas {
 public:
  TextCanvas() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits_), nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    Clear();
    SetBkMode(dc_, TRANSPARENT);
  }
  ~TextCanvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    for (HFONT f : fonts_) DeleteObject(f);
  }
  HDC Dc() const { return dc_; }
  void Clear() { std::memset(bits_, 0xFF, Stride() * kHeight); }
  size_t Stride() const { return (kWidth * 3 + 3) / 4 * 4; }
  COLORREF At(int x, int y) const {
    const BYTE *p = bits_ + y * Stride() + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
  HFONT Use(int height, int escapement = 0, bool underline = false, bool strikeOut = false, const char *face = "Arial") {
    HFONT font =
        CreateFontA(height, 0, escapement, escapement, FW_NORMAL, FALSE, underline, strikeOut, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    fonts_.push_back(font);
    SelectObject(dc_, font);
    return font;
  }
  // The box of every pixel that is not white.
  Box Ink() const {
    Box b{kWidth, kHeight, -1, -1, 0};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (At(x, y) != RGB(255, 255, 255)) {
          ++b.ink;
          b.left = std::min(b.left, x), b.top = std::min(b.top, y);
          b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
        }
    return b;
  }
  std::set<COLORREF> Colours() const {
    std::set<COLORREF> colours;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) colours.insert(At(x, y));
    return colours;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  BYTE *bits_ = nullptr;
  std::vector<HFONT> fonts_;
};

void ExpectBox(const Box &ours, const Box &oracle, int slack) {
  EXPECT_NEAR(ours.left, oracle.left, slack);
  EXPECT_NEAR(ours.top, oracle.top, slack);
  EXPECT_NEAR(ours.right, oracle.right, slack);
  EXPECT_NEAR(ours.bottom, oracle.bottom, slack);
}

struct AlignCase {
  UINT align;
  int x, y;
  Box oracle;
};

// The ink of "Hello World" in Arial at -16 (extent 84 x 17, ascent 14) for
// each alignment. Glyph ink differs from the oracle's by a pixel at an
// edge at most (hinting), so boxes match within one pixel. The oracle
// draws with hinted advances (80 pixels in all here) although it reports
// the extent as 84; Windows draws at the widths it reports, as this does,
// so the right edge is the start of the text plus its extent, less the
// last glyph's right bearing of one pixel.
TEST(TextOut, AlignmentPlacesTheReferencePoint) {
  const AlignCase cases[] = {
      {TA_TOP | TA_LEFT, 10, 20, {11, 22, 10 + 84 - 1, 34, 0}},
      {TA_BASELINE | TA_CENTER, 200, 100, {159, 88, 200 - 42 + 84 - 1, 100, 0}},
      {TA_BOTTOM | TA_RIGHT, 390, 190, {307, 175, 390 - 1, 187, 0}},
  };
  TextCanvas canvas;
  canvas.Use(-16);
  for (const AlignCase &c : cases) {
    SCOPED_TRACE(c.align);
    canvas.Clear();
    EXPECT_EQ(SetTextAlign(canvas.Dc(), c.align), GetTextAlign(canvas.Dc()));
    ASSERT_TRUE(TextOutA(canvas.Dc(), c.x, c.y, "Hello World", 11));
    ExpectBox(canvas.Ink(), c.oracle, 1);
  }
}

TEST(TextOut, TextIsMonochromeInTheTextColour) {
  TextCanvas canvas;
  canvas.Use(-16);
  SetTextColor(canvas.Dc(), RGB(0, 0, 255));
  ASSERT_TRUE(TextOutW(canvas.Dc(), 10, 20, u"Hello World", 11));
  EXPECT_EQ(canvas.Colours(), (std::set<COLORREF>{RGB(255, 255, 255), RGB(0, 0, 255)}));
}

TEST(TextOut, UpdateCpMovesTheCurrentPosition) {
  struct Case {
    UINT align;
    const INT *dx;
    LONG x;
  };
  static const INT tens[5] = {10, 10, 10, 10, 10};
  // "Hello" is 38 wide; the oracle's positions after each call.
  const Case cases[] = {{TA_UPDATECP, nullptr, 138},
                        {TA_UPDATECP | TA_RIGHT, nullptr, 62},
                        {TA_UPDATECP | TA_CENTER, nullptr, 100},
                        {TA_UPDATECP, tens, 150}};
  TextCanvas canvas;
  canvas.Use(-16);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.align);
    SetTextAlign(canvas.Dc(), c.align);
    MoveToEx(canvas.Dc(), 100, 50, nullptr);
    canvas.Clear();
    ASSERT_TRUE(ExtTextOutA(canvas.Dc(), 0, 0, 0, nullptr, "Hello", 5, c.dx));
    POINT p;
    GetCurrentPositionEx(canvas.Dc(), &p);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, 50);
    // The text was drawn at the current position, not at (0, 0).
    Box ink = canvas.Ink();
    EXPECT_GE(ink.left, 50);
    EXPECT_GE(ink.top, 50);
  }
}

TEST(ExtTextOut, AdvancesArrayPlacesEachCharacter) {
  TextCanvas canvas;
  canvas.Use(-16);
  INT dx[2] = {30, 30};
  ASSERT_TRUE(ExtTextOutA(canvas.Dc(), 10, 20, 0, nullptr, "II", 2, dx));
  Box both = canvas.Ink();
  canvas.Clear();
  ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 20, "I", 1));
  Box one = canvas.Ink();
  ExpectBox(both, {11, 22, 42, 34, 0}, 1);
  EXPECT_EQ(both.right - one.right, 30);
  EXPECT_EQ(both.ink, 2 * one.ink);
}

TEST(ExtTextOut, OpaqueAndClippedRectangles) {
  TextCanvas canvas;
  canvas.Use(-16);
  SetBkColor(canvas.Dc(), RGB(255, 0, 0));
  RECT rect{100, 100, 150, 120};
  // An opaque rectangle is filled even without text.
  ASSERT_TRUE(ExtTextOutA(canvas.Dc(), 10, 20, ETO_OPAQUE, &rect, "", 0, nullptr));
  Box filled = canvas.Ink();
  ExpectBox(filled, {100, 100, 150, 120, 0}, 0);
  EXPECT_EQ(filled.ink, 50 * 20);
  EXPECT_EQ(canvas.At(120, 110), RGB(255, 0, 0));

  canvas.Clear();
  RECT clip{10, 20, 50, 30};
  ASSERT_TRUE(ExtTextOutA(canvas.Dc(), 10, 20, ETO_CLIPPED, &clip, "Hello World", 11, nullptr));
  Box clipped = canvas.Ink();
  EXPECT_NEAR(clipped.left, 11, 1);
  EXPECT_EQ(clipped.top, 22);
  EXPECT_GE(clipped.right, 45);
  EXPECT_LE(clipped.right, 50);
  EXPECT_LE(clipped.bottom, 30);
}

TEST(TextOut, OpaqueBackgroundFillsTheCharacterCells) {
  TextCanvas canvas;
  canvas.Use(-16);
  SetBkMode(canvas.Dc(), OPAQUE);
  SetBkColor(canvas.Dc(), RGB(255, 0, 0));
  ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 20, "Hello World", 11));
  // The cells: the extent (84) by the cell height (17).
  ExpectBox(canvas.Ink(), {10, 20, 94, 37, 0}, 0);
  EXPECT_EQ(canvas.Ink().ink, 84 * 17);
  EXPECT_EQ(canvas.At(10, 20), RGB(255, 0, 0));
}

TEST(TextOut, UnderlineAndStrikeOutSpanTheText) {
  TextCanvas canvas;
  canvas.Use(-16, 0, true);
  ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 20, "Hello World", 11));
  // The oracle's underline: the row below the baseline, from the start of
  // the text for its whole extent.
  ExpectBox(canvas.Ink(), {10, 22, 94, 36, 0}, 0);
  for (int x = 10; x < 94; ++x) EXPECT_EQ(canvas.At(x, 35), RGB(0, 0, 0)) << x;

  canvas.Clear();
  canvas.Use(-16);
  ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 20, "nnnn", 4));
  Box plain = canvas.Ink();
  canvas.Clear();
  canvas.Use(-16, 0, false, true);
  ASSERT_TRUE(TextOutA(canvas.Dc(), 10, 20, "nnnn", 4));
  Box struck = canvas.Ink();
  ExpectBox(struck, {10, 25, 46, 34, 0}, 0);
  EXPECT_EQ(struck.top, plain.top);
  // The stroke crosses the gaps between the letters, above the baseline.
  for (int x = 10; x < 46; ++x) EXPECT_EQ(canvas.At(x, 30), RGB(0, 0, 0)) << x;
}

TEST(TextOut, EscapementTurnsTheBaseline) {
  struct Case {
    int escapement;
    Box oracle;
  };
  const Case cases[] = {{900, {102, 67, 114, 149, 0}}, {450, {102, 92, 168, 158, 0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.escapement);
    TextCanvas canvas;
    canvas.Use(-16, c.escapement);
    ASSERT_TRUE(TextOutA(canvas.Dc(), 100, 150, "Hello World", 11));
    // Turned glyphs are hinted after turning here and before it in the
    // oracle: two pixels either way.
    ExpectBox(canvas.Ink(), c.oracle, 2);
  }
}

// The advanced graphics mode draws text through the whole transform: the
// world transform mirrors, flips, shears, widens or turns the glyphs with
// the baseline, the escapement turns the baseline and the orientation the
// glyphs, each on its own, and a mapping with y upwards turns the glyphs
// over. The compatible mode only sizes them: upright, left to right. The
// ink of "FL" at (100, 100) (or (20, 20) under the mappings, whose origin
// is at (200, 100)) as the oracle draws it; where the oracle departs from
// documented Windows (it advances along the orientation, and flips or
// keeps glyphs under a mapping whatever the mode), the box is Windows'.
TEST(TextOut, AdvancedModeDrawsThroughTheWholeTransform) {
  struct Case {
    const char *name;
    int mode;
    XFORM world;
    int escapement, orientation;
    int windowX, windowY;  // the window extent over a viewport of 1, 1
    Box expected;
    int slack;
  };
  const XFORM none{1, 0, 0, 1, 0, 0};
  const Case cases[] = {
      {"plain", GM_ADVANCED, none, 0, 0, 1, 1, {101, 88, 118, 100, 0}, 0},
      {"mirrored", GM_ADVANCED, {-1, 0, 0, 1, 400, 0}, 0, 0, 1, 1, {282, 88, 299, 100, 0}, 1},
      {"flipped", GM_ADVANCED, {1, 0, 0, -1, 0, 200}, 0, 0, 1, 1, {101, 100, 118, 112, 0}, 1},
      {"sheared", GM_ADVANCED, {1, 0, 0.5f, 1, 0, 0}, 0, 0, 1, 1, {146, 88, 168, 100, 0}, 1},
      {"wide", GM_ADVANCED, {2, 0, 0, 1, 0, 0}, 0, 0, 1, 1, {203, 88, 237, 100, 0}, 2},
      {"turned", GM_ADVANCED, {0, -1, 1, 0, 0, 200}, 0, 0, 1, 1, {88, 82, 100, 99, 0}, 1},
      {"escapement alone", GM_ADVANCED, none, 900, 0, 1, 1, {101, 78, 109, 100, 0}, 1},
      {"orientation alone", GM_ADVANCED, none, 0, 900, 1, 1, {88, 91, 110, 99, 0}, 1},
      {"y upwards, advanced", GM_ADVANCED, none, 0, 0, 1, -1, {221, 80, 238, 92, 0}, 1},
      {"y upwards, compatible", GM_COMPATIBLE, none, 0, 0, 1, -1, {221, 68, 238, 80, 0}, 1},
      {"x mirrored, advanced", GM_ADVANCED, none, 0, 0, -1, 1, {162, 108, 179, 120, 0}, 1},
      {"x mirrored, compatible", GM_COMPATIBLE, none, 0, 0, -1, 1, {181, 108, 198, 120, 0}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TextCanvas canvas;
    HDC dc = canvas.Dc();
    SetGraphicsMode(dc, GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(dc, &c.world));
    SetGraphicsMode(dc, c.mode);
    bool mapped = c.windowX != 1 || c.windowY != 1;
    if (mapped) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, c.windowX, c.windowY, nullptr);
      SetViewportExtEx(dc, 1, 1, nullptr);
      SetViewportOrgEx(dc, 200, 100, nullptr);
    }
    HFONT font = CreateFontA(-16, 0, c.escapement, c.orientation, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    int at = mapped ? 20 : 100;
    ASSERT_TRUE(TextOutA(dc, at, at, "FL", 2));
    ExpectBox(canvas.Ink(), c.expected, c.slack);
    // Extents stay along the baseline, in logical units (the widened font's
    // advances round at its stretched width: a pixel either way).
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "FL", 2, &size));
    EXPECT_NEAR(size.cx, 19, 1);
    EXPECT_EQ(size.cy, 17);
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

// ETO_PDY's steps are logical: with y upwards a step of +10 lifts the next
// glyph ten pixels in either mode.
TEST(ExtTextOut, VerticalStepsAreLogicalInEitherMode) {
  for (int mode : {GM_COMPATIBLE, GM_ADVANCED}) {
    SCOPED_TRACE(mode);
    TextCanvas canvas;
    HDC dc = canvas.Dc();
    SetGraphicsMode(dc, mode);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, -1, nullptr);
    SetViewportExtEx(dc, 1, 1, nullptr);
    SetViewportOrgEx(dc, 200, 100, nullptr);
    canvas.Use(-16);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    const INT steps[4] = {9, 10, 9, 0};
    ASSERT_TRUE(ExtTextOutA(dc, 20, 20, ETO_PDY, nullptr, "..", 2, steps));
    // Each dot sits on its own baseline: the second ten pixels higher.
    Box ink = canvas.Ink();
    int first = -1, second = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = ink.left; x < ink.left + 4; ++x)
        if (canvas.At(x, y) != RGB(255, 255, 255) && first < 0) first = y;
      for (int x = ink.right - 4; x < ink.right; ++x)
        if (canvas.At(x, y) != RGB(255, 255, 255) && second < 0) second = y;
    }
    EXPECT_EQ(first - second, 10);
    EXPECT_NEAR(ink.left, 221, 1);
  }
}

TEST(TextOut, LogicalUnitsGoThroughTheMapping) {
  TextCanvas canvas;
  SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
  SetWindowExtEx(canvas.Dc(), 1, 1, nullptr);
  SetViewportExtEx(canvas.Dc(), 2, 2, nullptr);
  canvas.Use(-8);
  ASSERT_TRUE(TextOutA(canvas.Dc(), 5, 10, "Hello World", 11));
  // Twice the size: the -16 font's ink at twice the logical position.
  ExpectBox(canvas.Ink(), {11, 22, 10 + 84 - 1, 34, 0}, 1);
}

TEST(TextOut, BadArguments) {
  TextCanvas canvas;
  EXPECT_FALSE(TextOutA(nullptr, 0, 0, "x", 1));
  EXPECT_FALSE(TextOutW(canvas.Dc(), 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOutA(canvas.Dc(), 0, 0, "x", -1));
  EXPECT_TRUE(TextOutA(canvas.Dc(), 0, 0, nullptr, 0));
  EXPECT_EQ(canvas.Ink().ink, 0);
}

TEST(ExtTextOut, GlyphIndexesDrawTheSameGlyphs) {
  TextCanvas canvas;
  canvas.Use(-16);
  ASSERT_TRUE(TextOutW(canvas.Dc(), 10, 20, u"Hello", 5));
  Box chars = canvas.Ink();
  WORD glyphs[5];
  ASSERT_EQ(GetGlyphIndicesW(canvas.Dc(), u"Hello", 5, glyphs, 0), 5u);
  canvas.Clear();
  ASSERT_TRUE(ExtTextOutW(canvas.Dc(), 10, 20, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 5, nullptr));
  Box indexed = canvas.Ink();
  ExpectBox(indexed, chars, 0);
  EXPECT_EQ(indexed.ink, chars.ink);
}

}  // namespace
