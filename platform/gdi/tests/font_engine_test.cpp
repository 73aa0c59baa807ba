// The font engine on its own: which file serves a Windows face, the
// metrics of a face at a size against the Win32 oracle's, and the glyphs.
#include "quiv/gdi/font_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "build_paths.h"
#include "quiv/kernel/unicode.h"

namespace {

using quiv::Utf16FromUtf8;
using quiv::Utf8FromUtf16;
using quiv::gdi::FontEngine;
using quiv::gdi::FontRequest;

std::string FileName(const std::string &path) { return std::filesystem::path(path).filename().string(); }

FontRequest Request(std::u16string face, LONG height, LONG weight = 400, bool italic = false, BYTE pitchAndFamily = 0) {
  FontRequest request;
  request.face = std::move(face);
  request.height = height;
  request.weight = weight;
  request.italic = italic;
  request.pitchAndFamily = pitchAndFamily;
  return request;
}

struct MatchCase {
  const char16_t *face;
  LONG weight;
  bool italic;
  BYTE pitchAndFamily;
  const char16_t *reported;  // GetTextFace
  const char *file;
  bool simulateBold;
};

TEST(FontMatching, WindowsFacesGoToTheirFreeFamilies) {
  constexpr BYTE kRoman = 0x10, kModernFixed = 0x31, kFixed = 1;
  const MatchCase cases[] = {
      {u"Arial", 400, false, 0, u"Arial", "LiberationSans-Regular.ttf", false},
      {u"arial", 700, false, 0, u"Arial", "LiberationSans-Bold.ttf", false},
      {u"Arial", 600, true, 0, u"Arial", "LiberationSans-BoldItalic.ttf", false},
      {u"Arial", 550, false, 0, u"Arial", "LiberationSans-Regular.ttf", false},
      {u"Times New Roman", 400, true, 0, u"Times New Roman", "LiberationSerif-Italic.ttf", false},
      {u"Courier New", 800, true, kModernFixed, u"Courier New", "LiberationMono-BoldItalic.ttf", false},
      {u"MS Sans Serif", 400, false, 0, u"MS Sans Serif", "LiberationSans-Regular.ttf", false},
      {u"MS Shell Dlg", 700, false, 0, u"MS Shell Dlg", "LiberationSans-Bold.ttf", false},
      {u"Tahoma", 400, false, 0, u"Tahoma", "DejaVuSans.ttf", false},
      {u"Tahoma", 700, false, 0, u"Tahoma", "DejaVuSans-Bold.ttf", false},
      // The System face is bold by design.
      {u"System", 400, false, 0, u"System", "LiberationSans-Bold.ttf", false},
      {u"Symbol", 400, false, 0, u"Symbol", "DejaVuSerif.ttf", false},
      // An installed free family is found by its own name.
      {u"Liberation Serif", 400, false, 0, u"Liberation Serif", "LiberationSerif-Regular.ttf", false},
      // Faces that are not installed fall back by pitch and family.
      {u"No Such Face", 400, false, kRoman, u"Times New Roman", "LiberationSerif-Regular.ttf", false},
      {u"", 400, false, kFixed, u"Courier New", "LiberationMono-Regular.ttf", false},
      {u"", 700, false, 0, u"Arial", "LiberationSans-Bold.ttf", false},
  };
  for (const MatchCase &c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.face) + " weight " + std::to_string(c.weight));
    auto match = FontEngine::Get().MatchFace(Request(c.face, -16, c.weight, c.italic, c.pitchAndFamily));
    EXPECT_EQ(Utf8FromUtf16(match.reportedFace), Utf8FromUtf16(c.reported));
    EXPECT_EQ(FileName(match.face.file), c.file);
    EXPECT_EQ(match.simulateBold, c.simulateBold);
    EXPECT_FALSE(match.simulateItalic);
  }
}

TEST(FontMatching, EveryMappedFaceHasLatinAndCyrillic) {
  for (const auto &entry : quiv::gdi::FaceMap()) {
    SCOPED_TRACE(Utf8FromUtf16(entry.windowsFace));
    auto font = FontEngine::Get().Realize(Request(std::u16string(entry.windowsFace), -16));
    ASSERT_TRUE(font);
    EXPECT_EQ(Utf8FromUtf16(font->Match().reportedFace), Utf8FromUtf16(entry.windowsFace));
    for (char32_t ch : {U'A', U'z', U'\u0416', U'\u044F', U'\u0401'}) EXPECT_NE(font->GlyphIndex(ch), 0u) << int(ch);
  }
}

TEST(FontMatching, TheSymbolFaceReadsSymbolCodes) {
  auto symbol = FontEngine::Get().Realize(Request(u"Symbol", -20));
  auto greek = FontEngine::Get().Realize(Request(u"Times New Roman", -20));
  auto serving = FontEngine::Get().Realize(Request(u"DejaVu Serif", -20));  // the same file, read as Unicode
  ASSERT_TRUE(symbol && greek && serving);
  ASSERT_EQ(symbol->Match().face.file, serving->Match().face.file);
  EXPECT_TRUE(symbol->Match().symbolCodes);
  EXPECT_FALSE(serving->Match().symbolCodes);
  EXPECT_EQ(symbol->Metrics().charSet, SYMBOL_CHARSET);
  // Each code and the sign the serving face shows it with (also from the
  // private area); where the face lacks the sign a near one stands in
  // ('@' congruent: asymptotically equal, 0xE1 and 0xF1 angle brackets:
  // the mathematical ones, 0xBE the horizontal extender: an em dash).
  struct {
    char16_t code, sign;
  } const cases[] = {
      {u'a', u'\u03B1'}, {u'W', u'\u03A9'}, {u'"', u'\u2200'}, {0xA5, u'\u221E'}, {0xAE, u'\u2192'}, {0xB3, u'\u2265'},
      {0xB7, u'\u2022'}, {0xD6, u'\u221A'}, {0xE5, u'\u2211'}, {0xF2, u'\u222B'}, {0xA7, u'\u2663'}, {0xE6, u'\u239B'},
      {u'@', u'\u2243'}, {0xE1, u'\u27E8'}, {0xF1, u'\u27E9'}, {0xBE, u'\u2014'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    UINT glyph = symbol->GlyphIndex(c.code);
    EXPECT_NE(glyph, 0u);
    EXPECT_EQ(glyph, symbol->GlyphIndex(0xF000 | c.code));
    EXPECT_EQ(glyph, serving->GlyphIndex(c.sign));
  }
  // Codes Symbol leaves empty have no glyph.
  for (char16_t empty : {0x7F, 0x80, 0x9F, 0xF0, 0xFF}) EXPECT_EQ(symbol->GlyphIndex(empty), 0u) << int(empty);
  EXPECT_NE(greek->GlyphIndex(U'a'), greek->GlyphIndex(U'\u03B1'));
}

// One line of the oracle's fixture.
struct OracleRow {
  std::string face;
  LONG height = 0, weight = 0;
  bool italic = false;
  LONG tm[8] = {};
  LONG extent = 0, cyrillicExtent = 0;
  LONG widths[4] = {};
  LONG abc[3] = {};
  LONG box[5] = {};
};

std::vector<OracleRow> ReadOracle() {
  std::ifstream in(quiv::testing::SourcePath("platform/gdi/tests/fixtures/font_metrics.txt"));
  std::vector<OracleRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (char &c : line)
      if (c == '|') c = '\t';
    std::istringstream fields(line);
    OracleRow row;
    std::getline(fields, row.face, '\t');
    int italic = 0;
    fields >> row.height >> row.weight >> italic;
    row.italic = italic != 0;
    for (LONG &v : row.tm) fields >> v;
    fields >> row.extent >> row.cyrillicExtent;
    for (LONG &v : row.widths) fields >> v;
    for (LONG &v : row.abc) fields >> v;
    for (LONG &v : row.box) fields >> v;
    if (fields) rows.push_back(row);
  }
  return rows;
}

LONG Extent(quiv::gdi::FontInstance &font, std::u16string_view text) {
  LONG sum = 0;
  for (char16_t ch : text) sum += font.Advance(font.GlyphIndex(ch));
  return sum;
}

// Cell metrics follow the oracle exactly: they come from the face's tables
// by GDI's rules. Advances here are the design widths rounded at the size;
// the oracle's are hinted, which moves a glyph's advance by a pixel now and
// then and the choice of the em for a cell height near a half pixel, so an
// advance (and the average width) may differ by one pixel and an extent by
// one pixel in a hundred (two at least). The ink of a glyph (ABC widths,
// black box) is hinted here and unhinted in the oracle: each edge may lie up
// to two pixels apart. The oracle's tmMaxCharWidth is the width
// of the face's bounding box, where Windows documents the widest
// character's advance, which is what the engine gives; it is left out.
TEST(FontMetrics, MatchTheOracle) {
  auto rows = ReadOracle();
  ASSERT_GE(rows.size(), 90u);
  for (const OracleRow &row : rows) {
    SCOPED_TRACE(row.face + " height " + std::to_string(row.height) + " weight " + std::to_string(row.weight) +
                 (row.italic ? " italic" : ""));
    auto font = FontEngine::Get().Realize(Request(Utf16FromUtf8(row.face), row.height, row.weight, row.italic));
    ASSERT_TRUE(font);
    const auto &m = font->Metrics();
    LONG ours[8] = {m.height, m.ascent, m.descent, m.internalLeading, m.externalLeading, m.aveCharWidth, m.weight, m.italic};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(ours[i], row.tm[i], i == 5 ? 1 : 0) << "TEXTMETRIC field " << i;
    auto extentTolerance = [](LONG extent) { return std::max<LONG>(2, (extent + 99) / 100); };
    EXPECT_NEAR(Extent(*font, u"Hello World"), row.extent, extentTolerance(row.extent));
    EXPECT_NEAR(Extent(*font, u"\u041F\u0440\u0438\u0432\u0435\u0442"), row.cyrillicExtent, extentTolerance(row.cyrillicExtent));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(font->Advance(font->GlyphIndex(U'A' + i)), row.widths[i], 1);

    const int ink = 2;
    const auto &f = font->Glyph(font->GlyphIndex(U'f'));
    EXPECT_NEAR(f.left, row.abc[0], ink);
    EXPECT_NEAR(f.left + f.width, row.abc[0] + row.abc[1], ink);
    const auto &g = font->Glyph(font->GlyphIndex(U'g'));
    EXPECT_NEAR(g.left, row.box[2], ink);
    EXPECT_NEAR(g.left + g.width, row.box[2] + row.box[0], ink);
    EXPECT_NEAR(g.top, row.box[3], ink);
    EXPECT_NEAR(g.top - g.height, row.box[3] - row.box[1], ink);
    EXPECT_NEAR(g.advance, row.box[4], 1);
  }
}

bool AllInkSet(const quiv::gdi::GlyphImage &glyph) {
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (!(glyph.bits[static_cast<size_t>(y) * glyph.pitch + x / 8] & (0x80 >> (x % 8)))) return false;
  return true;
}

TEST(FontGlyphs, MonochromeBitmapsAndTheirPlaces) {
  auto font = FontEngine::Get().Realize(Request(u"Arial", -100));
  ASSERT_TRUE(font);
  const auto &stem = font->Glyph(font->GlyphIndex(U'I'));
  // A capital I is one solid stem standing on the baseline, cap height tall.
  EXPECT_TRUE(AllInkSet(stem));
  EXPECT_EQ(stem.pitch % 4, 0);
  EXPECT_NEAR(stem.top, std::lround(font->Design().capHeight * font->ScaleY()), 1);
  EXPECT_EQ(stem.top - stem.height, 0);
  EXPECT_GT(stem.left, 0);
  EXPECT_LT(stem.left + stem.width, stem.advance);

  const auto &space = font->Glyph(font->GlyphIndex(U' '));
  EXPECT_TRUE(space.Empty());
  EXPECT_EQ(space.advance, std::lround(569 * 100 / 2048.0));

  // A character the face lacks is drawn with the default glyph.
  EXPECT_EQ(font->GlyphIndex(U'\uE123'), 0u);
  EXPECT_FALSE(font->Glyph(0).Empty());
}

TEST(FontGlyphs, EscapementTurnsGlyphsAndAdvances) {
  auto upright = FontEngine::Get().Realize(Request(u"Arial", -100));
  FontRequest request = Request(u"Arial", -100);
  request.escapement = 900;
  auto turned = FontEngine::Get().Realize(request);
  ASSERT_TRUE(upright && turned);
  EXPECT_NE(upright.get(), turned.get());
  const auto &a = upright->Glyph(upright->GlyphIndex(U'I'));
  const auto &b = turned->Glyph(turned->GlyphIndex(U'I'));
  EXPECT_EQ(b.advance, a.advance);
  EXPECT_EQ(b.advanceX, 0);
  EXPECT_EQ(b.advanceY, a.advance * 64);
  // Turned a quarter counter-clockwise, the stem lies on its side above
  // the baseline, its foot at the pen position.
  EXPECT_NEAR(b.width, a.height, 1);
  EXPECT_NEAR(b.height, a.width, 1);
  EXPECT_TRUE(AllInkSet(b));
  EXPECT_LE(b.left, 0);
  EXPECT_GT(b.top, 0);
}

TEST(FontInstances, EqualRequestsShareOneInstance) {
  auto first = FontEngine::Get().Realize(Request(u"Times New Roman", -13));
  auto second = FontEngine::Get().Realize(Request(u"times new roman", -13));
  auto other = FontEngine::Get().Realize(Request(u"Times New Roman", -14));
  EXPECT_EQ(first.get(), FontEngine::Get().Realize(Request(u"Times New Roman", -13)).get());
  EXPECT_NE(first.get(), other.get());
  // A differently spelt face is a different request, but the same file.
  EXPECT_EQ(first->Match().face.file, second->Match().face.file);
}

TEST(FontFiles, AddedFilesComeFirstUntilRemoved) {
  std::string system = FontEngine::Get().MatchFace(Request(u"DejaVu Sans Mono", -16)).face.file;
  ASSERT_FALSE(system.empty());
  auto folder = std::filesystem::temp_directory_path() / ("font_engine_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string added = (folder / "added.ttf").string();
  std::filesystem::copy_file(system, added, std::filesystem::copy_options::overwrite_existing);
  std::string junk = (folder / "junk.ttf").string();
  std::ofstream(junk) << "not a font";

  EXPECT_TRUE(FontEngine::Get().AddFontFile(junk, true).empty());
  auto families = FontEngine::Get().AddFontFile(added, true);
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(Utf8FromUtf16(families[0]), "DejaVu Sans Mono");

  auto regular = FontEngine::Get().MatchFace(Request(u"dejavu sans mono", -16));
  EXPECT_EQ(regular.face.file, added);
  EXPECT_EQ(Utf8FromUtf16(regular.reportedFace), "DejaVu Sans Mono");
  auto listed = FontEngine::Get().Families();
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto &f) { return f.name == u"DejaVu Sans Mono"; }));

  // The file has no bold face: the engine makes one, a pixel wider a glyph.
  auto plain = FontEngine::Get().Realize(Request(u"DejaVu Sans Mono", -20));
  auto bold = FontEngine::Get().Realize(Request(u"DejaVu Sans Mono", -20, 700));
  ASSERT_TRUE(plain && bold);
  EXPECT_TRUE(bold->Match().simulateBold);
  EXPECT_EQ(bold->Metrics().weight, 700);
  UINT m = bold->GlyphIndex(U'm');
  EXPECT_EQ(bold->Advance(m), plain->Advance(m) + 1);
  EXPECT_GT(bold->Glyph(m).width, plain->Glyph(m).width);

  EXPECT_TRUE(FontEngine::Get().RemoveFontFile(added));
  EXPECT_FALSE(FontEngine::Get().RemoveFontFile(added));
  EXPECT_EQ(FontEngine::Get().MatchFace(Request(u"DejaVu Sans Mono", -16)).face.file, system);
  std::filesystem::remove_all(folder);
}
}  // namespace
