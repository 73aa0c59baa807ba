// GetGlyphOutline's grey and outline forms against the answers of the Win32
// oracle for the same faces (fixtures/glyph_outlines.txt): the layout of the
// grey rows and their levels, the polygons and curves of GGO_NATIVE and
// GGO_BEZIER hinted and unhinted, glyph indexes and the MAT2 transform.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"

namespace {

const std::map<std::string, MAT2> &Matrices() {
  static const std::map<std::string, MAT2> matrices = {
      {"identity", {{0, 1}, {0, 0}, {0, 0}, {0, 1}}},
      {"wide", {{0, 2}, {0, 0}, {0, 0}, {0, 1}}},
      {"shear", {{0, 1}, {0, 0}, {0x8000, 0}, {0, 1}}},
      {"turn", {{0, 0}, {0, 1}, {0, -1}, {0, 0}}},
  };
  return matrices;
}

struct OracleRow {
  std::string face, matrix, formatName;
  int height = 0;
  UINT ch = 0, format = 0;
  DWORD result = 0;
  GLYPHMETRICS gm{};
  std::vector<BYTE> data;
};

UINT ParseFormat(const std::string &name) {
  static const std::map<std::string, UINT> parts = {
      {"METRICS", GGO_METRICS},    {"BITMAP", GGO_BITMAP},      {"NATIVE", GGO_NATIVE},
      {"BEZIER", GGO_BEZIER},      {"GRAY2", GGO_GRAY2_BITMAP}, {"GRAY4", GGO_GRAY4_BITMAP},
      {"GRAY8", GGO_GRAY8_BITMAP}, {"UNHINTED", GGO_UNHINTED},  {"GLYPH_INDEX", GGO_GLYPH_INDEX},
  };
  UINT format = 0;
  std::stringstream in(name);
  for (std::string part; std::getline(in, part, '+');) {
    auto found = parts.find(part);
    format |= found != parts.end() ? found->second : static_cast<UINT>(std::stoul(part));
  }
  return format;
}

std::vector<OracleRow> ReadOracle() {
  std::vector<OracleRow> rows;
  std::ifstream in(quiv::testing::SourcePath("platform/gdi/tests/fixtures/glyph_outlines.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
    f.resize(8);
    OracleRow row;
    row.face = f[0];
    row.height = std::stoi(f[1]);
    row.ch = static_cast<unsigned char>(f[2][0]);
    row.formatName = f[3];
    row.format = ParseFormat(f[3]);
    row.matrix = f[4];
    row.result = static_cast<DWORD>(std::stoul(f[5]));
    std::stringstream gm(f[6]);
    gm >> row.gm.gmBlackBoxX >> row.gm.gmBlackBoxY >> row.gm.gmptGlyphOrigin.x >> row.gm.gmptGlyphOrigin.y >> row.gm.gmCellIncX >>
        row.gm.gmCellIncY;
    if ((row.format & 7) >= GGO_GRAY2_BITMAP) {
      for (size_t i = 0; i + 1 < f[7].size(); i += 2)
        row.data.push_back(static_cast<BYTE>(std::stoul(f[7].substr(i, 2), nullptr, 16)));
    } else {
      std::stringstream words(f[7]);
      for (std::string word; words >> word;) {
        uint32_t w = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
        for (int b = 0; b < 4; ++b) row.data.push_back(static_cast<BYTE>(w >> (8 * b)));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// One polygon of a GGO_NATIVE or GGO_BEZIER buffer: its size, its start
// and its records (type, points).
struct Polygon {
  DWORD cb = 0;
  POINTFX start{};
  std::vector<std::pair<WORD, std::vector<POINTFX>>> records;
};

bool ParsePolygons(const std::vector<BYTE> &data, std::vector<Polygon> *polygons) {
  for (size_t at = 0; at < data.size();) {
    if (data.size() - at < sizeof(TTPOLYGONHEADER)) return false;
    TTPOLYGONHEADER header;
    std::memcpy(&header, data.data() + at, sizeof header);
    if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof header || header.cb > data.size() - at) return false;
    Polygon polygon{header.cb, header.pfxStart, {}};
    for (size_t c = at + sizeof header; c < at + header.cb;) {
      WORD head[2];
      std::memcpy(head, data.data() + c, sizeof head);
      std::vector<POINTFX> points(head[1]);
      if (c + 4 + 8 * points.size() > at + header.cb) return false;
      std::memcpy(points.data(), data.data() + c + 4, 8 * points.size());
      polygon.records.emplace_back(head[0], points);
      c += 4 + 8 * points.size();
    }
    polygons->push_back(polygon);
    at += header.cb;
  }
  return true;
}

double Value(const FIXED &f) { return f.value + f.fract / 65536.0; }
double Distance(const POINTFX &a, const POINTFX &b) {
  return std::max(std::fabs(Value(a.x) - Value(b.x)), std::fabs(Value(a.y) - Value(b.y)));
}

class GlyphDc {
 public:
  GlyphDc(const std::string &face, int height) {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    SelectObject(dc_, font_);
  }
  ~GlyphDc() {
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  HFONT font_;
};

// Our answer for a row: the result, the metrics and the buffer.
DWORD Answer(const OracleRow &row, GLYPHMETRICS *gm, std::vector<BYTE> *data) {
  GlyphDc dc(row.face, row.height);
  UINT code = row.ch;
  if (row.format & GGO_GLYPH_INDEX) {
    WORD glyph = 0;
    WCHAR ch = static_cast<WCHAR>(row.ch);
    GetGlyphIndicesW(dc.Dc(), &ch, 1, &glyph, 0);
    code = glyph;
  }
  const MAT2 &matrix = Matrices().at(row.matrix);
  DWORD size = GetGlyphOutlineW(dc.Dc(), code, row.format, gm, 0, nullptr, &matrix);
  if (size == GDI_ERROR || size == 0) return size;
  data->assign(size, 0xCC);
  return GetGlyphOutlineW(dc.Dc(), code, row.format, gm, size, data->data(), &matrix);
}

// The grey forms: one byte a pixel from 0 to 4, 16 or 64, rows of whole
// 32-bit words. The faces' hinting differs a little from the oracle's, so
// the box may move by a pixel and the levels by a few steps; the ink as a
// whole stays within a tenth.
TEST(GlyphOutline, GreyFormsHaveWindowsLevelsAndRows) {
  int compared = 0;
  for (const OracleRow &row : ReadOracle()) {
    UINT kind = row.format & 7;
    if (kind < GGO_GRAY2_BITMAP || kind > GGO_GRAY8_BITMAP || row.result == GDI_ERROR) continue;
    ++compared;
    SCOPED_TRACE(row.face + " " + std::to_string(row.height) + " '" + char(row.ch) + "' " + row.formatName + " " + row.matrix);
    GLYPHMETRICS gm{};
    std::vector<BYTE> ours;
    DWORD size = Answer(row, &gm, &ours);
    EXPECT_EQ(gm.gmCellIncX, row.gm.gmCellIncX);
    EXPECT_EQ(gm.gmCellIncY, row.gm.gmCellIncY);
    if (row.result == 0) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(gm.gmBlackBoxX, 1u);
      EXPECT_EQ(gm.gmBlackBoxY, 1u);
      continue;
    }
    EXPECT_NEAR(gm.gmBlackBoxX, row.gm.gmBlackBoxX, 1);
    EXPECT_NEAR(gm.gmBlackBoxY, row.gm.gmBlackBoxY, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.x, row.gm.gmptGlyphOrigin.x, 1);
    EXPECT_NEAR(gm.gmptGlyphOrigin.y, row.gm.gmptGlyphOrigin.y, 1);
    UINT pitch = (gm.gmBlackBoxX + 3) & ~3u;
    ASSERT_EQ(size, pitch * gm.gmBlackBoxY);
    int top = kind == GGO_GRAY2_BITMAP ? 4 : kind == GGO_GRAY4_BITMAP ? 16 : 64;
    int oursMax = 0, oracleMax = 0;
    long oursInk = 0, oracleInk = 0;
    for (UINT y = 0; y < gm.gmBlackBoxY; ++y)
      for (UINT x = 0; x < pitch; ++x) {
        int level = ours[y * pitch + x];
        if (x >= gm.gmBlackBoxX) {
          EXPECT_EQ(level, 0) << "padding at " << x << "," << y;
        }
        oursMax = std::max(oursMax, level), oursInk += level;
      }
    for (BYTE level : row.data) oracleMax = std::max<int>(oracleMax, level), oracleInk += level;
    EXPECT_EQ(oracleMax, top);
    EXPECT_EQ(oursMax, top);
    EXPECT_NEAR(oursInk, oracleInk, oracleInk / 10.0);
  }
  EXPECT_EQ(compared, 6);
}

// The outline forms come out as the oracle's: the same polygons, records
// and point counts; the unhinted points within 1/16 pixel (the oracle's are
// not on the 1/64 grid), the hinted ones within half a pixel (the oracle
// hints vertically only, Windows and these faces both ways).
TEST(GlyphOutline, OutlinesMatchTheOracle) {
  int compared = 0;
  for (const OracleRow &row : ReadOracle()) {
    UINT kind = row.format & 7;
    if (kind != GGO_NATIVE && kind != GGO_BEZIER) continue;
    ++compared;
    SCOPED_TRACE(row.face + " " + std::to_string(row.height) + " '" + char(row.ch) + "' " + row.formatName + " " + row.matrix);
    GLYPHMETRICS gm{};
    std::vector<BYTE> ours;
    DWORD size = Answer(row, &gm, &ours);
    ASSERT_EQ(size, row.result);
    EXPECT_EQ(gm.gmCellIncX, row.gm.gmCellIncX);
    EXPECT_EQ(gm.gmCellIncY, row.gm.gmCellIncY);
    EXPECT_NEAR(gm.gmBlackBoxX, row.gm.gmBlackBoxX, 2);
    EXPECT_NEAR(gm.gmBlackBoxY, row.gm.gmBlackBoxY, 2);
    std::vector<Polygon> mine, theirs;
    ASSERT_TRUE(ParsePolygons(ours, &mine));
    ASSERT_TRUE(ParsePolygons(row.data, &theirs));
    ASSERT_EQ(mine.size(), theirs.size());
    double tolerance = (row.format & GGO_UNHINTED) ? 1 / 16.0 : 0.5, worst = 0;
    for (size_t p = 0; p < mine.size(); ++p) {
      EXPECT_EQ(mine[p].cb, theirs[p].cb);
      worst = std::max(worst, Distance(mine[p].start, theirs[p].start));
      ASSERT_EQ(mine[p].records.size(), theirs[p].records.size());
      for (size_t r = 0; r < mine[p].records.size(); ++r) {
        const auto &[type, points] = mine[p].records[r];
        EXPECT_EQ(type, theirs[p].records[r].first);
        EXPECT_EQ(type, kind == GGO_BEZIER ? (type == TT_PRIM_LINE ? TT_PRIM_LINE : TT_PRIM_CSPLINE)
                                           : (type == TT_PRIM_LINE ? TT_PRIM_LINE : TT_PRIM_QSPLINE));
        ASSERT_EQ(points.size(), theirs[p].records[r].second.size());
        for (size_t k = 0; k < points.size(); ++k) worst = std::max(worst, Distance(points[k], theirs[p].records[r].second[k]));
      }
    }
    EXPECT_LE(worst, tolerance);
  }
  EXPECT_EQ(compared, 12);
}

// A format beyond the grey ones is refused (the oracle's last row), as is
// a buffer one byte short or a missing matrix.
TEST(GlyphOutline, BadFormatsAndShortBuffers) {
  GlyphDc dc("Liberation Sans", -16);
  const MAT2 &identity = Matrices().at("identity");
  GLYPHMETRICS gm{};
  for (UINT format : {GGO_GRAY8_BITMAP, GGO_BEZIER}) {
    DWORD size = GetGlyphOutlineW(dc.Dc(), 'g', format, &gm, 0, nullptr, &identity);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<BYTE> buffer(size);
    SetLastError(0);
    EXPECT_EQ(GetGlyphOutlineW(dc.Dc(), 'g', format, &gm, size - 1, buffer.data(), &identity), GDI_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  }
  EXPECT_EQ(GetGlyphOutlineW(dc.Dc(), 'g', 7, &gm, 0, nullptr, &identity), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineW(dc.Dc(), 'g', GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

}  // namespace
