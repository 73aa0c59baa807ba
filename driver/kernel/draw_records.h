// The drawing record stream from the graphics driver (drawrec.dll) to the
// spooler-side DLL: record types, the group-end bit and the layouts of the
// records both sides read. Every number is little-endian and every record
// packed; every record begins with its u32 type word.
#pragma once

#include <windows.h>

#include <cstdint>

namespace drawrec {

// Bit 31 of the first word of a write ends its group.
constexpr uint32_t kGroupEnd = 0x80000000u;

enum RecordType : uint32_t {
  REC_BITBLT = 0x1,
  REC_STROKEFILLPATH = 0x2,
  REC_STROKEPATH = 0x4,
  REC_FILLPATH = 0x8,
  REC_CLIP = 0x10,
  REC_PATH = 0x20,
  REC_SURFACE = 0x80,
  REC_LINEATTRS = 0x100,
  REC_REALIZEBRUSH = 0x200,
  REC_STRETCHBLT = 0x400,
  REC_PAINT = 0x800,
  REC_LINETO = 0x1000,
  REC_COPYBITS = 0x2000,
  REC_STARTDOC = 0x4000,
  REC_STARTPAGE = 0x8000,
  REC_STARTBANDING = 0x10000,
  REC_NEXTBAND = 0x20000,
  REC_ERROR = 0x40000,
  REC_NOPATH = 0x100000,
  REC_TEXTOUT = 0x200000,
  REC_FONTQUERY = 0x400000,
};

// The driver DEVMODE travels whole.
constexpr size_t kDevModeSize = 1932;

#pragma pack(push, 1)

static_assert(sizeof(RECTL) == 16 && sizeof(POINTL) == 8, "rectangles and points travel as i32");

// Starts a document: the device's DEVMODE, and 8 in the continuation word
// when the device continues a document after ResetDC.
struct StartDocRecord {
  uint32_t type;
  BYTE devmode[kDevModeSize];
  uint32_t continuation;
};
static_assert(sizeof(StartDocRecord) == 1940);
constexpr uint32_t kContinuesDocument = 8;

// Sent by a recorder that failed: the job is aborted when it arrives.
struct ErrorRecord {
  uint32_t type;
  int32_t code;
  uint32_t marker;
};
static_assert(sizeof(ErrorRecord) == 12);
constexpr int32_t kErrorOutOfMemory = -15;
constexpr int32_t kErrorBadParameter = -16;
constexpr uint32_t kErrorMarker = 0x19283746u;

// Ends a group whose path could not be sent: the reader drops the group.
constexpr uint32_t kNoPathMarker = kGroupEnd | REC_NOPATH;

// Asks whether the printer has a font of a face: the face in UTF-16 with
// its NUL. The answer is the written count: 68 when it has.
constexpr size_t kFontQueryFaceChars = 32;
struct FontQueryRecord {
  uint32_t type;  // kGroupEnd | REC_FONTQUERY
  char16_t face[kFontQueryFaceChars];
};
static_assert(sizeof(FontQueryRecord) == 68);

// A brush as a drawing record names it: no brush, a solid colour (the
// device colour), or the number of a realised brush (its REC_REALIZEBRUSH
// was the k-th of the document).
enum BrushKind : uint32_t { kBrushNone = 0, kBrushSolid = 1, kBrushRealised = 4 };
struct BrushRef {
  uint32_t kind;
  uint32_t value;
};
static_assert(sizeof(BrushRef) == 8);

// ---- Sub-records, in the order each drawing record's group has them ----

// A clip: at most kClipRectsPerRecord rectangles; a complex clip is sent as
// consecutive records. length counts the head and the rectangles.
struct ClipRecord {
  uint32_t type;  // REC_CLIP
  uint32_t clipId;
  uint8_t options;
  uint32_t length;
  uint32_t count;
  // count RECTL follow
};
static_assert(sizeof(ClipRecord) == 17);
constexpr uint32_t kClipRectsPerRecord = 20;

// A path as its clip lines: count entries of ClipLineEntry, each followed
// by its runs (two i32, start and stop); length counts the head and the
// entries. A long path is sent as consecutive records.
struct PathRecord {
  uint32_t type;  // REC_PATH
  uint32_t count;
  uint32_t length;
};
static_assert(sizeof(PathRecord) == 12);
struct ClipLineEntry {
  int32_t ax, ay, bx, by;  // 28.4 fixed point
  int32_t styleState;
  uint32_t runs;
};
static_assert(sizeof(ClipLineEntry) == 24);

// A bitmap: the head, its palette (paletteCount entries, at least two
// slots), and then its bits as chunkCount separate writes of at most
// kSurfaceChunkSize bytes.
struct SurfaceRecord {
  uint32_t type;  // REC_SURFACE
  uint32_t width;
  uint32_t height;
  uint32_t bitsSize;
  uint32_t stride;  // without sign
  uint32_t uniq;
  uint32_t format;    // BMF_1BPP .. BMF_32BPP
  uint16_t layout16;  // the field layout of a 16-bit bitmap without a palette
  uint16_t flags;     // BMF_TOPDOWN
  uint32_t reserved;
  uint16_t paletteCount;
  uint32_t chunkCount;
  // paletteCount u32 entries follow
};
static_assert(sizeof(SurfaceRecord) == 42);
constexpr uint32_t kSurfaceMinSize = 50;
constexpr uint32_t kSurfaceChunkSize = 262144;
// 16-bit layouts: 1 5-5-5, 2 red of 6 bits, 3 green of 6 (5-6-5), 4 blue of 6.
enum Layout16 : uint16_t { kLayout555 = 1, kLayoutRed6 = 2, kLayout565 = 3, kLayoutBlue6 = 4 };

// A stroke's line attributes: count style entries (u32) follow, with at
// least one slot.
struct LineAttrsRecord {
  uint32_t type;  // REC_LINEATTRS
  uint32_t flags;
  uint32_t count;
  uint32_t styleState;
  // max(count, 1) u32 entries follow
};
static_assert(sizeof(LineAttrsRecord) == 16);
constexpr uint32_t kLineAttrsRecordMinSize = 20;

// ---- Drawing records: each begins a group. A has* word is 1 when the
// call passed that object (the fields of an absent one stay 0). ----

struct BitBltRecord {
  uint32_t type;  // REC_BITBLT
  uint32_t hasSource;
  uint32_t hasMask;
  uint32_t hasClip;
  uint32_t hasTarget;
  RECTL target;
  uint32_t hasSourcePoint;
  POINTL sourcePoint;
  uint32_t hasMaskPoint;
  POINTL maskPoint;
  BrushRef brush;
  uint32_t hasBrushOrigin;
  POINTL brushOrigin;
  uint32_t rop4;
  uint32_t reserved;
};
static_assert(sizeof(BitBltRecord) == 88);

struct StretchBltRecord {
  uint32_t type;  // REC_STRETCHBLT
  uint32_t hasSource;
  uint32_t hasMask;
  uint32_t hasClip;
  uint32_t hasColorAdjustment;
  BYTE colorAdjustment[24];  // the call's COLORADJUSTMENT, as it is
  uint32_t hasHalftoneOrigin;
  POINTL halftoneOrigin;
  uint32_t hasTarget;
  RECTL target;
  uint32_t hasSourceRect;
  RECTL sourceRect;
  uint32_t hasMaskPoint;
  POINTL maskPoint;
  uint32_t stretchMode;
};
static_assert(sizeof(StretchBltRecord) == 112);

struct CopyBitsRecord {
  uint32_t type;  // REC_COPYBITS
  uint32_t hasClip;
  uint32_t hasTarget;
  RECTL target;
  uint32_t hasSourcePoint;
  POINTL sourcePoint;
};
static_assert(sizeof(CopyBitsRecord) == 40);

struct LineToRecord {
  uint32_t type;  // REC_LINETO
  uint32_t hasClip;
  BrushRef brush;
  int32_t x1, y1, x2, y2;
  uint32_t hasBounds;
  RECTL bounds;
  uint32_t mix;
};
static_assert(sizeof(LineToRecord) == 56);

struct PaintRecord {
  uint32_t type;  // REC_PAINT
  uint32_t hasClip;
  BrushRef brush;
  uint32_t hasBrushOrigin;
  POINTL brushOrigin;
  uint32_t mix;
};
static_assert(sizeof(PaintRecord) == 32);

struct FillPathRecord {
  uint32_t type;  // REC_FILLPATH
  uint32_t hasPath;
  uint32_t hasClip;
  BrushRef brush;
  uint32_t hasBrushOrigin;
  POINTL brushOrigin;
  uint32_t mix;
  uint32_t fillOptions;
};
static_assert(sizeof(FillPathRecord) == 40);

struct StrokePathRecord {
  uint32_t type;  // REC_STROKEPATH
  uint32_t hasPath;
  uint32_t hasClip;
  BrushRef brush;
  uint32_t hasBrushOrigin;
  POINTL brushOrigin;
  uint32_t hasLineAttrs;
  uint32_t mix;
};
static_assert(sizeof(StrokePathRecord) == 40);

// A stroke and fill in one: the driver answers such calls with FALSE and
// never writes it, but the reader takes it.
struct StrokeFillPathRecord {
  uint32_t type;  // REC_STROKEFILLPATH
  uint32_t hasPath;
  uint32_t hasClip;
  BrushRef strokeBrush;
  uint32_t hasLineAttrs;
  BrushRef fillBrush;
  uint32_t hasBrushOrigin;
  POINTL brushOrigin;
  uint32_t mix;
  uint32_t fillOptions;
};
static_assert(sizeof(StrokeFillPathRecord) == 52);

// A realised brush: a group of its own, followed by the pattern surface
// (pattern brushes) and the mask surface (when hasMask is 1). Colours are
// those of a hatch's lines and gaps.
struct RealizeBrushRecord {
  uint32_t type;  // REC_REALIZEBRUSH
  uint32_t hatch;
  uint32_t firstColour;
  uint32_t secondColour;
  uint32_t hasMask;
};
static_assert(sizeof(RealizeBrushRecord) == 20);

// ---- Text: one record for a string sent by font name, or for one strip
// of glyphs rendered into the band. ----

enum TextKind : uint8_t { kTextGlyphBitmap = 0, kTextByFontName = 1 };

struct TextOutRecord {
  uint32_t type;  // REC_TEXTOUT
  uint32_t length;
  uint8_t kind;
  uint8_t hasOpaque;  // by font name only
  uint8_t hasClip;    // by font name only
  uint8_t version;    // kTextVersion
  uint32_t reserved;  // the reader keeps the page offset here
  uint32_t foreground;
  uint32_t opaque;
  RECTL background;  // the string's background, or the strip
  RECTL opaqueRect;  // by font name only
  RECTL clipRect;    // by font name, when the clip is one rectangle
};
static_assert(sizeof(TextOutRecord) == 72);
constexpr uint8_t kTextVersion = 2;

// Behind the head of text by font name: the font and the string. Offsets
// count from the start of this block; the face name (UTF-16 with NUL),
// the glyphs' characters (with a NUL) and their positions (x, y as i32)
// follow it in that order.
struct TextByFontBlock {
  int32_t unitsPerEm;
  int32_t aveCharWidth;
  uint32_t charSet;
  uint32_t pitchAndFamily;
  uint32_t selection;
  float transform[6];  // M11, M12, M21, M22, Dx, Dy
  uint32_t glyphCount;
  uint32_t accel;
  uint32_t mix;
  uint8_t simItalic;
  uint8_t simBold;
  uint8_t reserved[2];
  uint32_t faceOffset;
  uint32_t charsOffset;
  uint32_t positionsOffset;
};
static_assert(sizeof(TextByFontBlock) == 72 && sizeof(float) == 4);

#pragma pack(pop)

}  // namespace drawrec
