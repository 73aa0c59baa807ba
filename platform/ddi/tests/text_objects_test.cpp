// FONTOBJ and STROBJ over the machine's fonts: IFIMETRICS against the
// face's own tables, glyphs as bits and outlines against what
// GetGlyphOutline gives for them, and the glyphs of a string enumerated.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <cstring>
#include <string>
#include <vector>

#include "quiv/ddi/engine_objects.h"
#include "quiv/gdi/font_object.h"
#include "test_machine.h"

using quiv::ddi::EngineFont;
using quiv::ddi::EngineString;

namespace {

// A memory DC with a font selected, and the engine font of the same
// realisation.
class FontOnDc {
 public:
  FontOnDc(const char16_t *face, int height) {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, face);
    old_ = SelectObject(dc_, font_);
    quiv::gdi::DcFont current;
    if (quiv::gdi::CurrentFont(*quiv::gdi::FindDC(dc_), &current)) engine_.instance = current.instance;
  }
  ~FontOnDc() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  FONTOBJ *Fo() { return &engine_.fo; }
  EngineFont &Engine() { return engine_; }

  // A big-endian value of a table of the face, read through GetFontData.
  LONG Table(const char *tag, DWORD offset, int bytes, bool isSigned) const {
    DWORD name = DWORD(BYTE(tag[0])) | DWORD(BYTE(tag[1])) << 8 | DWORD(BYTE(tag[2])) << 16 | DWORD(BYTE(tag[3])) << 24;
    BYTE raw[2] = {0, 0};
    if (GetFontData(dc_, name, offset, raw, DWORD(bytes)) != DWORD(bytes)) return -99999;
    LONG value = bytes == 1 ? raw[0] : raw[0] << 8 | raw[1];
    return isSigned && bytes == 2 ? LONG(SHORT(value)) : value;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
  EngineFont engine_;
};

std::u16string NameAt(const IFIMETRICS *ifi, PTRDIFF offset) {
  return std::u16string(reinterpret_cast<const WCHAR *>(reinterpret_cast<const BYTE *>(ifi) + offset));
}

// IFIMETRICS carries the face's own design values, under the face name GDI
// knows it by.
TEST(FontObjectTest, IfiMetricsAreTheFacesOwn) {
  quiv::testing::TestMachine machine;
  struct Case {
    const char16_t *face;
    bool fixedPitch;
  } cases[] = {{u"Arial", false}, {u"Times New Roman", false}, {u"Courier New", true}};
  for (const Case &c : cases) {
    FontOnDc font(c.face, -20);
    ASSERT_TRUE(font.Engine().instance) << std::string(c.face, c.face + 3);
    const IFIMETRICS *ifi = FONTOBJ_pifi(font.Fo());
    ASSERT_NE(ifi, nullptr);
    WCHAR face[LF_FACESIZE] = {};
    GetTextFaceW(font.Dc(), LF_FACESIZE, face);
    EXPECT_EQ(NameAt(ifi, ifi->dpwszFamilyName), std::u16string(face));
    EXPECT_EQ(ifi->cjThis % 8, 0u);
    EXPECT_GE(ifi->cjThis, ULONG(ifi->dpwszUniqueName));
    EXPECT_EQ(ifi->fwdUnitsPerEm, font.Table("head", 18, 2, false));
    EXPECT_EQ(ifi->rclFontBox.left, font.Table("head", 36, 2, true));
    EXPECT_EQ(ifi->rclFontBox.bottom, font.Table("head", 38, 2, true));
    EXPECT_EQ(ifi->rclFontBox.right, font.Table("head", 40, 2, true));
    EXPECT_EQ(ifi->rclFontBox.top, font.Table("head", 42, 2, true));
    EXPECT_EQ(ifi->fwdMacAscender, font.Table("hhea", 4, 2, true));
    EXPECT_EQ(ifi->usWinWeight, font.Table("OS/2", 4, 2, false));
    EXPECT_EQ(ifi->fsType, font.Table("OS/2", 8, 2, false) & 0x000E);
    EXPECT_EQ(ifi->fsSelection, font.Table("OS/2", 62, 2, false) & 0x007F);
    EXPECT_EQ(ifi->fwdTypoAscender, font.Table("OS/2", 68, 2, true));
    EXPECT_EQ(ifi->fwdWinAscender, font.Table("OS/2", 74, 2, false));
    EXPECT_EQ(ifi->fwdUnderscorePosition, font.Table("post", 8, 2, true));
    EXPECT_EQ(BYTE(ifi->panose.bFamilyType), font.Table("OS/2", 32, 1, false));
    TEXTMETRICW tm{};
    GetTextMetricsW(font.Dc(), &tm);
    // LOGFONT's pitch, where TEXTMETRIC's bit says the opposite.
    EXPECT_EQ(ifi->jWinPitchAndFamily,
              (tm.tmPitchAndFamily & 0xF0) | ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
    EXPECT_EQ(ifi->jWinCharSet, tm.tmCharSet);
    EXPECT_NE(ifi->flInfo & FM_INFO_TECH_TRUETYPE, 0u);
    EXPECT_EQ((ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0, c.fixedPitch);
    // The transform scales design units to the em height asked for.
    font.Engine().notional[0] = font.Engine().notional[3] = 20.0 / ifi->fwdUnitsPerEm;
    XFORML xform{};
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.Fo()), &xform), ULONG(GX_SCALE));
    EXPECT_FLOAT_EQ(xform.eM22 * ifi->fwdUnitsPerEm, 20.0f);
    FONTINFO info{};
    FONTOBJ_vGetInfo(font.Fo(), sizeof info, &info);
    EXPECT_EQ(info.cjThis, sizeof info);
    EXPECT_EQ(info.cGlyphsSupported, ULONG(font.Table("maxp", 4, 2, false)));
    EXPECT_GT(info.cjMaxGlyph1, ULONG(offsetof(GLYPHBITS, aj)));
  }
}

// FONTOBJ_cGetGlyphs gives a glyph's bits as GetGlyphOutline's bitmap,
// its rows a byte apiece, and its outline as a path over the same box.
TEST(FontObjectTest, GlyphsComeAsBitsAndAsOutlines) {
  quiv::testing::TestMachine machine;
  FontOnDc font(u"Arial", -40);
  ASSERT_TRUE(font.Engine().instance);
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  DWORD size = GetGlyphOutlineW(font.Dc(), u'O', GGO_BITMAP, &gm, 0, nullptr, &identity);
  std::vector<BYTE> bitmap(size);
  GetGlyphOutlineW(font.Dc(), u'O', GGO_BITMAP, &gm, size, bitmap.data(), &identity);
  WORD index = 0;
  GetGlyphIndicesW(font.Dc(), u"O", 1, &index, 0);
  HGLYPH glyph = index;

  GLYPHDATA *data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.Fo(), FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID *>(&data)), 1u);
  const GLYPHBITS *bits = data->gdf.pgb;
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits->sizlBitmap.cx, LONG(gm.gmBlackBoxX));
  EXPECT_EQ(bits->sizlBitmap.cy, LONG(gm.gmBlackBoxY));
  EXPECT_EQ(bits->ptlOrigin.x, gm.gmptGlyphOrigin.x);
  EXPECT_EQ(bits->ptlOrigin.y, -gm.gmptGlyphOrigin.y);
  EXPECT_EQ(data->fxD, gm.gmCellIncX * 16);
  const size_t row = (gm.gmBlackBoxX + 7) / 8, pitch = (gm.gmBlackBoxX + 31) / 32 * 4;
  for (UINT y = 0; y < gm.gmBlackBoxY; ++y)
    EXPECT_EQ(std::memcmp(bits->aj + y * row, bitmap.data() + y * pitch, row), 0) << "row " << y;

  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.Fo(), FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID *>(&data)), 1u);
  PATHOBJ *path = data->gdf.ppo;
  ASSERT_NE(path, nullptr);
  EXPECT_NE(path->fl & PO_BEZIERS, 0u);
  RECTFX box{};
  PATHOBJ_vGetBounds(path, &box);
  // Béziers' control points stay near the ink; the ends lie on it.
  EXPECT_NEAR(box.xLeft / 16.0, gm.gmptGlyphOrigin.x, 1.5);
  EXPECT_NEAR(box.yTop / 16.0, -gm.gmptGlyphOrigin.y, 1.5);
  EXPECT_NEAR(box.xRight / 16.0, gm.gmptGlyphOrigin.x + LONG(gm.gmBlackBoxX), 1.5);
  EXPECT_NEAR(box.yBottom / 16.0, LONG(gm.gmBlackBoxY) - gm.gmptGlyphOrigin.y, 1.5);
  // The O's two contours.
  int figures = 0;
  PATHDATA pd{};
  PATHOBJ_vEnumStart(path);
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    if (pd.flags & PD_BEGINSUBPATH) ++figures;
  } while (more);
  EXPECT_EQ(figures, 2);
  // One glyph at a time, and only bits or outlines.
  HGLYPH two[2] = {glyph, glyph};
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.Fo(), FO_GLYPHBITS, 2, two, reinterpret_cast<PVOID *>(&data)), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.Fo(), FO_HGLYPHS, 1, two, reinterpret_cast<PVOID *>(&data)), 0u);
}

// A string's glyphs come in one batch, again after a new start.
TEST(StringObjectTest, TheGlyphsComeInOneBatch) {
  quiv::testing::TestMachine machine;
  FontOnDc font(u"Arial", -12);
  EngineString string;
  string.font = &font.Engine();
  for (LONG x : {0, 7, 14}) {
    GLYPHPOS position{};
    position.hg = 36;
    position.ptl = {x, 10};
    string.positions.push_back(position);
  }
  string.characters = u"AAA";
  string.Finish();
  EXPECT_EQ(string.so.cGlyphs, 3u);
  EXPECT_EQ(std::u16string(string.so.pwszOrg, 3), u"AAA");
  ASSERT_NE(string.so.pgp[2].pgdf, nullptr);
  EXPECT_EQ(string.so.pgp[2].pgdf->pgb, string.so.pgp[0].pgdf->pgb);  // one copy of a glyph's bits
  ULONG count = 0;
  GLYPHPOS *glyphs = nullptr;
  STROBJ_vEnumStart(&string.so);
  EXPECT_FALSE(STROBJ_bEnum(&string.so, &count, &glyphs));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(glyphs[1].ptl.x, 7);
  EXPECT_FALSE(STROBJ_bEnum(&string.so, &count, &glyphs));
  EXPECT_EQ(count, 0u);
  STROBJ_vEnumStart(&string.so);
  EXPECT_FALSE(STROBJ_bEnumPositionsOnly(&string.so, &count, &glyphs));
  EXPECT_EQ(count, 3u);
}

}  // namespace
