// The font engine under GDI's text calls: which file serves a requested
// face, the face's metrics at a size, and its glyphs as monochrome bitmaps
// (the way GDI renders text without antialiasing) and as outlines. It knows
// nothing of device contexts: sizes come in device pixels, and callers turn
// logical units into pixels first.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::gdi {

// What a LOGFONT asks for, with the height and width already in device
// pixels. A negative height asks for that em height, a positive one for that
// cell height (ascent plus descent), zero for the default size.
struct FontRequest {
  std::u16string face;
  LONG height = 0;
  LONG width = 0;   // average character width; 0 keeps the face's proportions
  LONG weight = 0;  // FW_*; 0 is FW_NORMAL
  bool italic = false;
  BYTE charSet = 1;  // DEFAULT_CHARSET
  BYTE pitchAndFamily = 0;
  LONG escapement = 0;  // tenths of a degree, counter-clockwise from the x axis
  // The glyphs' transform on the device after the escapement's turn (y
  // upwards, 16.16, m11 m12 m21 m22 as MAT2 has them): the advanced graphics
  // mode's world transform shearing, mirroring or turning them, or their
  // orientation apart from the escapement. Identity for plain text.
  LONG glyphMatrix[4] = {65536, 0, 0, 65536};
  bool HasGlyphMatrix() const {
    return glyphMatrix[0] != 65536 || glyphMatrix[1] != 0 || glyphMatrix[2] != 0 || glyphMatrix[3] != 65536;
  }
};

// The face of a file, as matching sees it.
struct FontFaceEntry {
  std::string file;       // host path
  int index = 0;          // face in a collection
  std::u16string family;  // the family name the face is known by
  bool bold = false;
  bool italic = false;
  bool fixedPitch = false;
  bool privateFont = false;  // added by AddFontResource
  bool enumerated = true;    // listed by EnumFontFamilies (not for hidden and FR_NOT_ENUM fonts)
};

// The outcome of matching: the face chosen for a request.
struct FontMatch {
  FontFaceEntry face;
  std::u16string reportedFace;  // what GetTextFace says: the Windows face asked for when it is mapped
  BYTE pitchAndFamily = 0;      // TMPF_* and FF_* as TEXTMETRIC has them
  bool simulateBold = false;
  bool simulateItalic = false;
  bool symbolCodes = false;  // the Symbol face: its character codes are Symbol's
};

// The raw values of the face's tables, in font units, for the outline
// metrics.
struct FontDesignMetrics {
  UINT unitsPerEm = 2048;
  int winAscent = 0, winDescent = 0;  // OS/2
  int typoAscender = 0, typoDescender = 0, typoLineGap = 0;
  int hheaAscender = 0, hheaDescender = 0, hheaLineGap = 0;
  int advanceWidthMax = 0, xAvgCharWidth = 0;
  int caretSlopeRise = 1, caretSlopeRun = 0;
  int italicAngle = 0;  // tenths of a degree
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int capHeight = 0, xHeight = 0;
  int subscriptXSize = 0, subscriptYSize = 0, subscriptXOffset = 0, subscriptYOffset = 0;
  int superscriptXSize = 0, superscriptYSize = 0, superscriptXOffset = 0, superscriptYOffset = 0;
  int strikeoutSize = 0, strikeoutPosition = 0;
  int underlineThickness = 0, underlinePosition = 0;
  UINT weightClass = 400;
  UINT fsSelection = 0, fsType = 0;
  UINT lowestRecPPEM = 0;
  BYTE panose[10] = {};
  DWORD unicodeRanges[4] = {}, codePageRanges[2] = {};  // OS/2, as FONTSIGNATURE holds them
  char16_t firstChar = 0x20, lastChar = 0xFFFF;
  std::u16string familyName, styleName, fullName, uniqueName;
};

// TEXTMETRIC's values in device pixels.
struct FontMetrics {
  LONG height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  LONG aveCharWidth = 0, maxCharWidth = 0, weight = 400, overhang = 0;
  char16_t firstChar = 0x1E, lastChar = 0xFFFF, defaultChar = 0x1F, breakChar = 0x20;
  BYTE italic = 0, pitchAndFamily = 0, charSet = 0;
  LONG emHeight = 0;  // pixels per em
};

// One glyph rendered at an instance's size and angle. The bits are 1 bpp,
// most significant bit first, rows top down, `pitch` bytes a row (a whole
// number of 32-bit words, as GGO_BITMAP gives them).
struct GlyphImage {
  int left = 0;  // first column, right of the pen position
  int top = 0;   // first row, above the baseline (y grows upwards)
  int width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> bits;
  // The runs of set bits of each row: row y's runs are the pairs
  // runs[rowStart[y]] .. runs[rowStart[y + 1]] (first column, column after).
  std::vector<uint32_t> rowStart;
  std::vector<std::pair<uint16_t, uint16_t>> runs;
  int advance = 0;                 // along the baseline, device pixels
  int advanceX = 0, advanceY = 0;  // turned with the glyph, y upwards, 26.6 pixels
  bool Empty() const { return width == 0 || height == 0; }
};

// One glyph in grey levels: a byte a pixel from 0 (no ink) to the highest
// level asked for (full ink), rows top down, each a whole number of 32-bit
// words, as the grey forms of GetGlyphOutline give them. The box holds the
// glyph's ink, placed as GlyphImage's.
struct GreyGlyphImage {
  int left = 0, top = 0;
  int width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> levels;
  bool Empty() const { return width == 0 || height == 0; }
};

// A glyph's outline, in 26.6 pixels, y upwards; each contour a run of
// points flagged on or off the curve (off points are quadratic controls).
struct GlyphOutline {
  struct Point {
    LONG x, y;
    bool on;
  };
  std::vector<std::vector<Point>> contours;
};

class FontFile;

// A face at one size and angle, with its glyph cache. Shared by every font
// object and DC that realises the same request; safe to use from several
// threads.
class QUIV_INTERNAL FontInstance {
 public:
  ~FontInstance();
  FontInstance(const FontInstance &) = delete;
  FontInstance &operator=(const FontInstance &) = delete;

  const FontMatch &Match() const { return match_; }
  const FontMetrics &Metrics() const { return metrics_; }
  const FontDesignMetrics &Design() const { return design_; }
  // Design units to device pixels along y and x.
  double ScaleY() const { return scaleY_; }
  double ScaleX() const { return scaleX_; }
  LONG Escapement() const { return escapement_; }
  // Whether the glyphs are turned (by the escapement or the glyph matrix).
  bool Turned() const { return escapement_ != 0 || hasGlyphMatrix_; }

  // Glyph of a character (the default glyph 0 when the face has none).
  UINT GlyphIndex(char32_t ch);
  bool HasGlyph(char32_t ch);
  // The rendered glyph, cached; never null. Valid as long as the instance.
  const GlyphImage &Glyph(UINT glyph);
  // Advance of a glyph along the baseline, in pixels.
  int Advance(UINT glyph) { return Glyph(glyph).advance; }
  // The glyph turned by the escapement and the request's glyph matrix, then
  // through a further 2x2 transform (16.16 values: m11, m12, m21, m22 as
  // MAT2 has them); not cached.
  GlyphImage RenderTransformed(UINT glyph, const LONG matrix[4]);
  // The glyph as it stands before any turn (what its ABC widths measure);
  // the cached glyph itself when the instance does not turn; not cached.
  GlyphImage RenderUpright(UINT glyph);
  // The glyph in grey levels 0 to maxLevel, through the same optional
  // transform; not cached.
  GreyGlyphImage RenderGrey(UINT glyph, const LONG *matrix, int maxLevel);
  // The outline, hinted at this size or as designed (scaled only), turned
  // and through the same optional transform.
  bool Outline(UINT glyph, const LONG *matrix, GlyphOutline *outline, bool hinted = true);

  // The face's tables as its file holds them. A tag is four characters, the
  // first in the lowest byte (as GetFontData takes it); tag 0 is the whole
  // file. TableLength is false for a table the face lacks; ReadTable reads
  // length bytes at offset and is false when they are not all there.
  bool TableLength(uint32_t tag, size_t *length);
  bool ReadTable(uint32_t tag, size_t offset, void *buffer, size_t length);

  // The pairs of characters the face's kerning table moves closer or apart,
  // in font units, ordered by the first character and then the second;
  // read once. GDI's TextOut does not apply them.
  struct KerningPair {
    char16_t first, second;
    int amount;
  };
  const std::vector<KerningPair> &KerningPairs();

 private:
  friend class FontEngine;
  FontInstance() = default;
  bool Open(std::shared_ptr<FontFile> file, const FontMatch &match, const FontRequest &request);
  GlyphImage Render(UINT glyph, const LONG *matrix, bool turned);
  // Loads a glyph into the face's slot through the instance's transforms
  // (emboldened when the face is made bold); the default glyph when the
  // glyph cannot be loaded.
  bool LoadTransformed(UINT glyph, const LONG *matrix, bool turned, int32_t loadFlags);
  std::vector<KerningPair> ReadKerningPairs();

  std::mutex mutex_;
  std::shared_ptr<FontFile> file_;
  struct FtFace;
  std::unique_ptr<FtFace> ft_;
  FontMatch match_;
  FontMetrics metrics_;
  FontDesignMetrics design_;
  double scaleX_ = 1, scaleY_ = 1;
  LONG escapement_ = 0;
  LONG glyphMatrix_[4] = {65536, 0, 0, 65536};
  bool hasGlyphMatrix_ = false;
  std::vector<std::unique_ptr<GlyphImage>> glyphs_;
  std::vector<KerningPair> kerning_;
  bool kerningRead_ = false;
};

// The engine of the process: the face map, the faces added by
// AddFontResource, and the realised instances.
class QUIV_INTERNAL FontEngine {
 public:
  static FontEngine &Get();

  // The face that serves a request.
  FontMatch MatchFace(const FontRequest &request);
  // The face at the request's size, shared with earlier equal requests;
  // null only when no font file at all can be opened.
  std::shared_ptr<FontInstance> Realize(const FontRequest &request);

  // Faces added from a TrueType file (AddFontResource): the families it
  // holds, or an empty list when the file is no font. Adding a file twice
  // counts twice; removing takes one count away.
  std::vector<std::u16string> AddFontFile(const std::string &hostPath, bool privateToProcess, bool enumerated = true);
  bool RemoveFontFile(const std::string &hostPath);

  // The families EnumFontFamilies lists: the Windows faces of the map whose
  // files are present, then the added families that are enumerated.
  struct FamilyInfo {
    std::u16string name;
    FontMatch regular;
  };
  std::vector<FamilyInfo> Families();

  // The design metrics of a file's first face, for tools and tests.
  bool ReadDesign(const std::string &hostPath, int index, FontDesignMetrics *design);

 private:
  FontEngine();
  std::shared_ptr<FontFile> OpenFile(const std::string &path, int index);
  bool FindInstalled(std::u16string_view family, bool bold, bool italic, FontFaceEntry *face);

  struct State;
  std::unique_ptr<State> state_;
};

// The Windows faces the map serves and the free families behind them.
struct FaceMapEntry {
  std::u16string_view windowsFace;
  std::u16string_view freeFamily;
  BYTE pitchAndFamily;  // FF_* | pitch, as the Windows face has it
  bool bold;            // the Windows face is bold by design (System)
};
QUIV_INTERNAL const std::vector<FaceMapEntry> &FaceMap();

}  // namespace quiv::gdi
