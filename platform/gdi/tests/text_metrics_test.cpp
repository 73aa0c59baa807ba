// What a DC's font measures, through the Windows faces: GetTextMetrics,
// the extents (with the character extra and the mapping), GetCharWidth32,
// GetCharABCWidths, GetOutlineTextMetrics and GetGlyphOutline, and how
// ANSI text is read by the font's character set. Values from the Win32
// oracle for the same calls on the metrics-compatible face.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "test_machine.h"

namespace {

class FontDc {
 public:
  explicit FontDc(const char *face = "Arial", int height = -16, BYTE charSet = DEFAULT_CHARSET, int weight = FW_NORMAL) {
    dc_ = CreateCompatibleDC(nullptr);
    Select(face, height, charSet, weight);
  }
  ~FontDc() {
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    for (HFONT f : fonts_) DeleteObject(f);
    DeleteDC(dc_);
  }
  void Select(const char *face, int height, BYTE charSet = DEFAULT_CHARSET, int weight = FW_NORMAL) {
    HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, charSet, 0, 0, 0, 0, face);
    fonts_.push_back(font);
    SelectObject(dc_, font);
  }
  HDC Dc() const { return dc_; }
  SIZE Extent(const char *text) const {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc_, text, static_cast<int>(std::strlen(text)), &size));
    return size;
  }

 private:
  HDC dc_;
  std::vector<HFONT> fonts_;
};

struct MetricsCase {
  const char *face;
  int height;
  int weight;
  LONG tm[6];     // height, ascent, descent, internal and external leading, average width
  LONG extent;    // "Hello World"
  INT widths[4];  // A to D
};

// The Windows faces through their free families (Arial: Liberation Sans,
// Times New Roman: Liberation Serif, Courier New: Liberation Mono, Tahoma:
// DejaVu Sans), as the oracle measures those families. Extents and widths
// within a pixel (the oracle's advances are hinted, these the rounded
// design widths; see font_engine_test).
TEST(TextMetrics, WindowsFacesMeasureAsTheirFamilies) {
  const MetricsCase cases[] = {
      {"Arial", -16, FW_NORMAL, {17, 14, 3, 2, 1, 9}, 84, {11, 11, 12, 12}},
      {"Arial", 16, FW_BOLD, {16, 13, 3, 2, 0, 9}, 79, {10, 10, 10, 10}},
      {"Times New Roman", -13, FW_NORMAL, {15, 12, 3, 1, 1, 7}, 67, {9, 9, 9, 9}},
      {"Times New Roman", 20, FW_NORMAL, {20, 16, 4, 2, 1, 10}, 91, {13, 12, 12, 13}},
      {"Courier New", -11, FW_NORMAL, {12, 9, 3, 1, 0, 7}, 77, {7, 7, 7, 7}},
      {"Courier New", 13, FW_NORMAL, {12, 9, 3, 1, 0, 7}, 77, {7, 7, 7, 7}},
      {"Tahoma", -16, FW_NORMAL, {19, 15, 4, 3, 0, 8}, 92, {11, 11, 11, 12}},
  };
  for (const MetricsCase &c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    FontDc dc(c.face, c.height, DEFAULT_CHARSET, c.weight);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.Dc(), &tm));
    LONG ours[6] = {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmExternalLeading, tm.tmAveCharWidth};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ours[i], c.tm[i]) << "field " << i;
    EXPECT_EQ(tm.tmWeight, c.weight);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_TRUETYPE, TMPF_TRUETYPE);
    SIZE size = dc.Extent("Hello World");
    EXPECT_NEAR(size.cx, c.extent, 1);
    EXPECT_EQ(size.cy, tm.tmHeight);
    INT widths[4];
    ASSERT_TRUE(GetCharWidth32A(dc.Dc(), 'A', 'D', widths));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(widths[i], c.widths[i], 1);
  }
}

TEST(TextMetrics, NarrowAndWideTextMetrics) {
  FontDc dc;
  TEXTMETRICA narrow{};
  TEXTMETRICW wide{};
  ASSERT_TRUE(GetTextMetricsA(dc.Dc(), &narrow));
  ASSERT_TRUE(GetTextMetricsW(dc.Dc(), &wide));
  // As the oracle has them: first 30, default 31, break 32, last 255 in the
  // narrow form; the pitch byte 0x27 (variable pitch, vector, TrueType,
  // FF_SWISS).
  EXPECT_EQ(narrow.tmFirstChar, 30);
  EXPECT_EQ(narrow.tmDefaultChar, 31);
  EXPECT_EQ(narrow.tmBreakChar, 32);
  EXPECT_EQ(narrow.tmLastChar, 255);
  EXPECT_GT(wide.tmLastChar, 0x0451);  // Cyrillic included
  EXPECT_EQ(narrow.tmPitchAndFamily, 0x27);
  EXPECT_EQ(narrow.tmHeight, wide.tmHeight);
  EXPECT_FALSE(GetTextMetricsA(dc.Dc(), nullptr));
  EXPECT_FALSE(GetTextMetricsW(nullptr, &wide));
}

TEST(TextExtents, ExtentExPointAndCharacterExtra) {
  FontDc dc;
  int fit = -1;
  INT dx[11];
  SIZE size{};
  ASSERT_TRUE(GetTextExtentExPointA(dc.Dc(), "Hello World", 11, 40, &fit, dx, &size));
  EXPECT_EQ(fit, 5);
  EXPECT_EQ(dx[0], 12);
  EXPECT_EQ(dx[1], 21);
  EXPECT_EQ(dx[10], size.cx);
  EXPECT_EQ(size.cx, 84);

  EXPECT_EQ(dc.Extent("Hello").cx, 38);
  EXPECT_EQ(SetTextCharacterExtra(dc.Dc(), 3), 0);
  EXPECT_EQ(GetTextCharacterExtra(dc.Dc()), 3);
  // Every character, the last included, takes the extra.
  EXPECT_EQ(dc.Extent("Hello").cx, 53);
  SetTextCharacterExtra(dc.Dc(), 0);

  EXPECT_FALSE(GetTextExtentPoint32A(dc.Dc(), "x", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32A(dc.Dc(), nullptr, 2, &size));
  ASSERT_TRUE(GetTextExtentPoint32A(dc.Dc(), "", 0, &size));
  EXPECT_EQ(size.cx, 0);
}

TEST(TextExtents, LogicalUnitsFollowTheMapping) {
  FontDc dc("Arial", -8);
  SetMapMode(dc.Dc(), MM_ANISOTROPIC);
  SetWindowExtEx(dc.Dc(), 1, 1, nullptr);
  SetViewportExtEx(dc.Dc(), 2, 2, nullptr);
  // Realised at -16 pixels: the extent 84 and the height 17 in halves.
  SIZE size = dc.Extent("Hello World");
  EXPECT_EQ(size.cx, 42);
  EXPECT_EQ(size.cy, 9);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.Dc(), &tm);
  EXPECT_EQ(tm.tmHeight, 9);
  EXPECT_EQ(tm.tmAscent, 7);
  // Stretched along x only, the glyphs widen with the mapping (the oracle
  // keeps them as they were, where Windows stretches TrueType text): the
  // logical extent stays.
  SetViewportExtEx(dc.Dc(), 4, 2, nullptr);
  EXPECT_NEAR(dc.Extent("Hello World").cx, 42, 2);
  GetTextMetricsA(dc.Dc(), &tm);
  EXPECT_EQ(tm.tmHeight, 9);
}

TEST(TextExtents, AnsiTextIsReadInTheFontsCharacterSet) {
  quiv::testing::TestMachine machine;  // code page 1251
  const char *privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  FontDc wide("Arial", -16, RUSSIAN_CHARSET);
  SIZE w{};
  GetTextExtentPoint32W(wide.Dc(), reinterpret_cast<LPCWSTR>(u"\u041F\u0440\u0438\u0432\u0435\u0442"), 6, &w);
  EXPECT_NEAR(w.cx, 55, 1);  // the oracle's extent of the Cyrillic word
  EXPECT_EQ(wide.Extent(privet1251).cx, w.cx);
  EXPECT_EQ(GetTextCharset(wide.Dc()), RUSSIAN_CHARSET);
  // DEFAULT_CHARSET is the machine's: Cyrillic on this one.
  FontDc byDefault("Arial", -16, DEFAULT_CHARSET);
  EXPECT_EQ(GetTextCharset(byDefault.Dc()), RUSSIAN_CHARSET);
  EXPECT_EQ(byDefault.Extent(privet1251).cx, w.cx);
  // ANSI_CHARSET reads the same bytes as code page 1252 (as Windows does).
  FontDc western("Arial", -16, ANSI_CHARSET);
  SIZE latin{};
  GetTextExtentPoint32W(western.Dc(), reinterpret_cast<LPCWSTR>(u"\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2"), 6, &latin);
  EXPECT_EQ(western.Extent(privet1251).cx, latin.cx);
  EXPECT_NE(latin.cx, w.cx);
}

TEST(TextMetrics, AbcWidthsAndGlyphMetrics) {
  FontDc dc;
  ABC space{}, f{};
  ASSERT_TRUE(GetCharABCWidthsA(dc.Dc(), ' ', ' ', &space));
  // A character without ink: one empty column, the rest after it.
  EXPECT_EQ(space.abcA, 0);
  EXPECT_EQ(space.abcB, 1u);
  EXPECT_EQ(space.abcC, 3);
  ASSERT_TRUE(GetCharABCWidthsW(dc.Dc(), 'f', 'f', &f));
  INT width = 0;
  GetCharWidth32W(dc.Dc(), 'f', 'f', &width);
  EXPECT_EQ(f.abcA + static_cast<int>(f.abcB) + f.abcC, width);
  EXPECT_NEAR(f.abcA, 0, 1);
  EXPECT_FALSE(GetCharABCWidthsA(dc.Dc(), 'b', 'a', &f));
  EXPECT_FALSE(GetCharABCWidthsA(dc.Dc(), 'a', 0x100, &f));

  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  EXPECT_EQ(GetGlyphOutlineA(dc.Dc(), ' ', GGO_METRICS, &gm, 0, nullptr, &identity), 1u);
  EXPECT_EQ(gm.gmBlackBoxX, 1u);
  EXPECT_EQ(gm.gmBlackBoxY, 1u);
  EXPECT_EQ(gm.gmCellIncX, 4);
  EXPECT_EQ(GetGlyphOutlineA(dc.Dc(), ' ', GGO_BITMAP, &gm, 0, nullptr, &identity), 0u);
  // 'g' as the oracle measures it: 8 x 12 at (0, 9), advance 9; the bitmap
  // in rows of whole 32-bit words.
  DWORD size = GetGlyphOutlineA(dc.Dc(), 'g', GGO_BITMAP, &gm, 0, nullptr, &identity);
  EXPECT_NEAR(gm.gmBlackBoxX, 8u, 1);
  EXPECT_EQ(gm.gmBlackBoxY, 12u);
  EXPECT_NEAR(gm.gmptGlyphOrigin.x, 0, 1);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 9);
  EXPECT_EQ(gm.gmCellIncX, 9);
  EXPECT_EQ(size, 4u * gm.gmBlackBoxY);
  std::vector<BYTE> bits(size);
  EXPECT_EQ(GetGlyphOutlineA(dc.Dc(), 'g', GGO_BITMAP, &gm, size, bits.data(), &identity), size);
  EXPECT_EQ(GetGlyphOutlineA(dc.Dc(), 'g', GGO_BITMAP, &gm, size - 1, bits.data(), &identity), GDI_ERROR);
  // Every row of the box holds ink.
  for (UINT row = 0; row < gm.gmBlackBoxY; ++row) {
    DWORD word;
    std::memcpy(&word, bits.data() + 4 * row, 4);
    EXPECT_NE(word, 0u) << row;
  }
  // A quarter turn through the matrix swaps the box.
  const MAT2 turn{{0, 0}, {0, 1}, {0, static_cast<short>(-1)}, {0, 0}};
  GLYPHMETRICS turned{};
  ASSERT_NE(GetGlyphOutlineA(dc.Dc(), 'g', GGO_METRICS, &turned, 0, nullptr, &turn), GDI_ERROR);
  EXPECT_NEAR(turned.gmBlackBoxX, gm.gmBlackBoxY, 1);
  EXPECT_NEAR(turned.gmBlackBoxY, gm.gmBlackBoxX, 1);
  EXPECT_EQ(turned.gmCellIncX, 0);
  EXPECT_EQ(turned.gmCellIncY, -9);  // downwards on the device, as the oracle counts it
}

// ABC widths measure along the baseline: a turned font has its upright
// widths (the oracle's are the same at 0, 45 and 90 degrees).
TEST(TextMetrics, AbcWidthsDoNotTurnWithTheFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  ABC upright[3] = {};
  for (int escapement : {0, 450, 900, 2700}) {
    SCOPED_TRACE(escapement);
    HFONT font = CreateFontA(-16, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    ABC abc[3] = {};
    ASSERT_TRUE(GetCharABCWidthsA(dc, 'f', 'h', abc));
    if (escapement == 0) std::copy(abc, abc + 3, upright);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(abc[i].abcA, upright[i].abcA) << i;
      EXPECT_EQ(abc[i].abcB, upright[i].abcB) << i;
      EXPECT_EQ(abc[i].abcC, upright[i].abcC) << i;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST(TextMetrics, NativeOutlinesArePolygonsOfLinesAndSplines) {
  FontDc dc("Arial", -100);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  DWORD size = GetGlyphOutlineW(dc.Dc(), 'o', GGO_NATIVE, &gm, 0, nullptr, &identity);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> buffer(size);
  ASSERT_EQ(GetGlyphOutlineW(dc.Dc(), 'o', GGO_NATIVE, &gm, size, buffer.data(), &identity), size);
  auto inBox = [&](const POINTFX &p) {
    double x = p.x.value + p.x.fract / 65536.0, y = p.y.value + p.y.fract / 65536.0;
    return x >= gm.gmptGlyphOrigin.x - 1 && x <= gm.gmptGlyphOrigin.x + static_cast<LONG>(gm.gmBlackBoxX) + 1 &&
           y <= gm.gmptGlyphOrigin.y + 1 && y >= gm.gmptGlyphOrigin.y - static_cast<LONG>(gm.gmBlackBoxY) - 1;
  };
  int polygons = 0, splines = 0;
  size_t at = 0;
  while (at < size) {
    TTPOLYGONHEADER header;
    std::memcpy(&header, buffer.data() + at, sizeof header);
    ASSERT_EQ(header.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
    ASSERT_LE(at + header.cb, size);
    EXPECT_TRUE(inBox(header.pfxStart));
    ++polygons;
    for (size_t c = at + sizeof header; c < at + header.cb;) {
      WORD type, count;
      std::memcpy(&type, buffer.data() + c, 2);
      std::memcpy(&count, buffer.data() + c + 2, 2);
      ASSERT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE);
      ASSERT_GE(count, type == TT_PRIM_QSPLINE ? 2 : 1);
      splines += type == TT_PRIM_QSPLINE;
      for (WORD k = 0; k < count; ++k) {
        POINTFX p;
        std::memcpy(&p, buffer.data() + c + 4 + 8 * k, sizeof p);
        EXPECT_TRUE(inBox(p));
      }
      c += 4 + 8 * static_cast<size_t>(count);
    }
    at += header.cb;
  }
  // An 'o': its outer and inner contour, made of curves.
  EXPECT_EQ(polygons, 2);
  EXPECT_GE(splines, 4);
}

TEST(TextMetrics, OutlineTextMetrics) {
  FontDc dc;
  UINT size = GetOutlineTextMetricsA(dc.Dc(), 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
  std::vector<BYTE> buffer(size);
  auto *otm = reinterpret_cast<OUTLINETEXTMETRICA *>(buffer.data());
  ASSERT_EQ(GetOutlineTextMetricsA(dc.Dc(), size, otm), size);
  EXPECT_EQ(otm->otmSize, size);
  // The oracle's values for the face at -16.
  EXPECT_EQ(otm->otmEMSquare, 2048u);
  EXPECT_EQ(otm->otmAscent, 12);
  EXPECT_EQ(otm->otmDescent, -3);
  EXPECT_EQ(otm->otmLineGap, 2u);
  EXPECT_EQ(otm->otmsCapEmHeight, 11u);
  EXPECT_EQ(otm->otmsXHeight, 8u);
  EXPECT_EQ(otm->otmrcFontBox.left, -9);
  EXPECT_EQ(otm->otmrcFontBox.top, 16);
  EXPECT_EQ(otm->otmrcFontBox.right, 21);
  EXPECT_EQ(otm->otmrcFontBox.bottom, -5);
  EXPECT_EQ(otm->otmMacAscent, 14);
  EXPECT_EQ(otm->otmMacDescent, -3);
  EXPECT_EQ(otm->otmMacLineGap, 1u);
  EXPECT_EQ(otm->otmsStrikeoutSize, 1u);
  EXPECT_EQ(otm->otmsStrikeoutPosition, 4);
  EXPECT_EQ(otm->otmsUnderscoreSize, 1);
  EXPECT_EQ(otm->otmsUnderscorePosition, -1);
  EXPECT_EQ(otm->otmptSubscriptSize.x, 11);
  EXPECT_EQ(otm->otmptSubscriptSize.y, 10);
  EXPECT_EQ(otm->otmptSuperscriptOffset.y, 8);
  EXPECT_EQ(otm->otmTextMetrics.tmHeight, 17);
  EXPECT_EQ(otm->otmfsSelection & 0x40, 0x40u);  // regular
  // The names follow the structure; the family is the Windows face.
  auto name = [&](PSTR offset) { return std::string(reinterpret_cast<const char *>(buffer.data() + size_t(offset))); };
  EXPECT_EQ(name(otm->otmpFamilyName), "Arial");
  EXPECT_EQ(name(otm->otmpFaceName), "Arial");
  EXPECT_EQ(name(otm->otmpStyleName), "Regular");
  EXPECT_FALSE(name(otm->otmpFullName).empty());
  EXPECT_LT(size_t(otm->otmpFullName), size);
  // A short buffer takes what fits, and says so.
  EXPECT_EQ(GetOutlineTextMetricsA(dc.Dc(), 100, otm), 100u);
  UINT wideSize = GetOutlineTextMetricsW(dc.Dc(), 0, nullptr);
  EXPECT_GT(wideSize, size);

  dc.Select("Arial", -16, DEFAULT_CHARSET, FW_BOLD);
  size = GetOutlineTextMetricsA(dc.Dc(), 0, nullptr);
  buffer.assign(size, 0);
  otm = reinterpret_cast<OUTLINETEXTMETRICA *>(buffer.data());
  GetOutlineTextMetricsA(dc.Dc(), size, otm);
  EXPECT_EQ(name(otm->otmpFaceName), "Arial Bold");
  EXPECT_EQ(otm->otmfsSelection & 0x20, 0x20u);
}

TEST(TextExtents, SymbolBytesAreSymbolCodes) {
  quiv::testing::TestMachine machine;  // code page 1251, where 0xA5 would be a Cyrillic letter
  FontDc dc("Symbol", -20);
  EXPECT_EQ(GetTextCharset(dc.Dc()), SYMBOL_CHARSET);
  // Infinity, the mathematical left angle bracket (in place of the one the
  // serving face lacks), the integral.
  WORD narrow[3] = {}, wide[3] = {};
  ASSERT_EQ(GetGlyphIndicesA(dc.Dc(), "\xA5\xE1\xF2", 3, narrow, 0), 3u);
  ASSERT_EQ(GetGlyphIndicesW(dc.Dc(), reinterpret_cast<LPCWSTR>(u"\u221E\u27E8\u222B"), 3, wide, 0), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(narrow[i], 0) << i;
    EXPECT_EQ(narrow[i], wide[i]) << i;
  }
}

// The tables come from the face's file: the whole file with table 0, a
// table by its tag, a part of it from an offset; the oracle's answers for
// the edges (the size of the whole table without a buffer, 0 from an
// offset at or past its end, GDI_ERROR for a table the face lacks).
TEST(FontData, TablesComeFromTheFontFile) {
  FontDc dc;
  constexpr DWORD kHead = 0x64616568, kMissing = 0x78787878;  // "head", "xxxx"
  DWORD whole = GetFontData(dc.Dc(), 0, 0, nullptr, 0);
  ASSERT_NE(whole, GDI_ERROR);
  ASSERT_GT(whole, 12u);
  std::vector<BYTE> file(whole);
  ASSERT_EQ(GetFontData(dc.Dc(), 0, 0, file.data(), whole), whole);
  auto be32 = [&](size_t at) {
    return DWORD(file[at]) << 24 | DWORD(file[at + 1]) << 16 | DWORD(file[at + 2]) << 8 | file[at + 3];
  };
  EXPECT_EQ(be32(0), 0x00010000u);
  // The table directory names where "head" lies; the tag reads the same bytes.
  size_t tables = size_t(file[4]) << 8 | file[5], headAt = 0, headLength = 0;
  for (size_t i = 0; i < tables; ++i)
    if (std::memcmp(&file[12 + 16 * i], "head", 4) == 0) headAt = be32(12 + 16 * i + 8), headLength = be32(12 + 16 * i + 12);
  ASSERT_EQ(headLength, 54u);
  EXPECT_EQ(GetFontData(dc.Dc(), kHead, 0, nullptr, 0), 54u);
  BYTE head[64];
  ASSERT_EQ(GetFontData(dc.Dc(), kHead, 0, head, sizeof head), 54u);
  EXPECT_EQ(std::memcmp(head, &file[headAt], 54), 0);
  EXPECT_EQ(be32(headAt + 12), 0x5F0F3CF5u);  // the table's magic number
  // From an offset: what is left of the table, at most the buffer.
  BYTE part[8];
  EXPECT_EQ(GetFontData(dc.Dc(), kHead, 50, part, sizeof part), 4u);
  EXPECT_EQ(std::memcmp(part, &file[headAt + 50], 4), 0);
  EXPECT_EQ(GetFontData(dc.Dc(), kHead, 12, part, 4), 4u);
  EXPECT_EQ(std::memcmp(part, &file[headAt + 12], 4), 0);
  EXPECT_EQ(GetFontData(dc.Dc(), kHead, 54, nullptr, 0), 54u);
  EXPECT_EQ(GetFontData(dc.Dc(), kHead, 54, part, sizeof part), 0u);
  EXPECT_EQ(GetFontData(dc.Dc(), kHead, 60, part, sizeof part), 0u);
  EXPECT_EQ(GetFontData(dc.Dc(), 0, whole - 4, part, sizeof part), 4u);
  EXPECT_EQ(std::memcmp(part, &file[whole - 4], 4), 0);
  EXPECT_EQ(GetFontData(dc.Dc(), kMissing, 0, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(GetFontData(dc.Dc(), kMissing, 0, part, sizeof part), GDI_ERROR);
  EXPECT_EQ(GetFontData(nullptr, 0, 0, nullptr, 0), GDI_ERROR);
}

// The pairs of the face's kerning table, in logical units at the font's
// size, ordered by character; as many as asked for. The oracle gives 908
// pairs for Arial's family and none for Courier New's; at 2048 pixels (the
// face's em) the amounts are the table's own ("A" "V" -152).
TEST(KerningPairs, TheFacesTableAtTheFontsSize) {
  FontDc dc("Arial", -16, ANSI_CHARSET);
  DWORD count = GetKerningPairsW(dc.Dc(), 0, nullptr);
  EXPECT_EQ(count, 908u);
  std::vector<KERNINGPAIR> pairs(count);
  ASSERT_EQ(GetKerningPairsW(dc.Dc(), count, pairs.data()), count);
  auto amountOf = [&](WORD first, WORD second) {
    for (const KERNINGPAIR &p : pairs)
      if (p.wFirst == first && p.wSecond == second) return p.iKernAmount;
    return 999;
  };
  EXPECT_EQ(amountOf('A', 'V'), -1);
  EXPECT_EQ(amountOf(0x0413, ','), -2);  // Cyrillic Ghe before a comma
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const KERNINGPAIR &a, const KERNINGPAIR &b) {
    return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
  }));
  KERNINGPAIR five[6] = {};
  EXPECT_EQ(GetKerningPairsW(dc.Dc(), 5, five), 5u);
  EXPECT_EQ(five[0].wFirst, ' ');
  EXPECT_EQ(five[0].wSecond, 'A');
  EXPECT_EQ(five[5].wFirst, 0);  // nothing past what was asked for

  dc.Select("Arial", -2048, ANSI_CHARSET);
  pairs.assign(count, {});
  ASSERT_EQ(GetKerningPairsW(dc.Dc(), count, pairs.data()), count);
  EXPECT_EQ(amountOf('A', 'V'), -152);

  // The narrow form gives the codes of the font's code page and leaves out
  // the pairs of characters it lacks (the oracle maps those to the nearest
  // Latin letter, which makes pairs the face does not have: "G" "," from
  // the Ukrainian Ghe).
  dc.Select("Arial", -16, ANSI_CHARSET);
  DWORD narrow = GetKerningPairsA(dc.Dc(), 0, nullptr);
  EXPECT_EQ(narrow, 104u);
  pairs.assign(narrow, {});
  ASSERT_EQ(GetKerningPairsA(dc.Dc(), narrow, pairs.data()), narrow);
  for (const KERNINGPAIR &p : pairs) EXPECT_TRUE(p.wFirst < 0x100 && p.wSecond < 0x100);
  EXPECT_EQ(amountOf('G', ','), 999);
  EXPECT_EQ(amountOf(0x92, 0x20), -1);  // the right single quotation mark at 0x92
  dc.Select("Arial", -16, RUSSIAN_CHARSET);
  pairs.assign(GetKerningPairsA(dc.Dc(), 0, nullptr), {});
  GetKerningPairsA(dc.Dc(), static_cast<DWORD>(pairs.size()), pairs.data());
  EXPECT_EQ(amountOf(0xC3, ','), -2);  // Ghe in code page 1251

  dc.Select("Courier New", -16);
  EXPECT_EQ(GetKerningPairsW(dc.Dc(), 0, nullptr), 0u);
  EXPECT_EQ(GetKerningPairsW(nullptr, 0, nullptr), 0u);
}

// The character set of the font and the Unicode and code page ranges of
// its face, as the oracle reads them from the face's OS/2 table.
TEST(TextCharsetInfo, CharacterSetAndSignature) {
  FontDc dc("Arial", -16, RUSSIAN_CHARSET);
  FONTSIGNATURE signature{};
  EXPECT_EQ(GetTextCharsetInfo(dc.Dc(), &signature, 0), RUSSIAN_CHARSET);
  EXPECT_EQ(GetTextCharsetInfo(dc.Dc(), nullptr, 0), RUSSIAN_CHARSET);
  const DWORD usb[4] = {0xE0000AFF, 0x500078FF, 0x00000021, 0}, csb[2] = {0x600001BF, 0xDFF70000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(signature.fsUsb[i], usb[i]) << i;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(signature.fsCsb[i], csb[i]) << i;
  dc.Select("Symbol", -16);
  EXPECT_EQ(GetTextCharsetInfo(dc.Dc(), &signature, 0), SYMBOL_CHARSET);
  EXPECT_EQ(signature.fsCsb[0], 0x80000000u);
  EXPECT_EQ(GetTextCharsetInfo(nullptr, &signature, 0), DEFAULT_CHARSET);
}

}  // namespace
