// The spool segment files a job leaves for the print engine and the
// previewer: a chain of segments in the temporary folder, the first
// (extension IDX) with the job ticket and the first page, one more
// (extension PDL) per further page, each header naming the next segment.
// Every number is little-endian and every record packed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdl {

// File names: the temporary folder, "KV", the job's base number and the
// segment number (three upper-case hexadecimal digits each) and the
// extension: "KV%03X%03X.IDX" for the first segment (segment number 0),
// "KV%03X%03X.PDL" for the others. Both numbers run from 0 to 4095.
constexpr unsigned kNameNumbers = 4096;

// The 48-byte header at the start of every segment.
constexpr size_t kHeaderSize = 48;
constexpr uint8_t kMagic[4] = {'P', 'D', 'L', 0x1A};
constexpr size_t kNextNameOffset = 4;
constexpr size_t kNextNameSize = 28;
constexpr size_t kHeaderSizeOffset = 32;
constexpr size_t kVersionOffset = 36;
constexpr size_t kSegmentNumberOffset = 40;
constexpr size_t kFlagsOffset = 44;
constexpr uint32_t kFormatVersion = 7;
constexpr uint32_t kSegmentComplete = 0x1;

// Typed records: u8 type, u8 counts of flags, integers, sizes and strings,
// then the entries of each group in that order. A flag, integer or size
// entry is u32 key length, the key (ASCII, no NUL), u32 value; a string
// entry is u32 key length, the key, u8 kind, u32 text length in bytes, the
// text (no NUL). Sizes are fixed point times 10000.
enum TypedRecord : uint8_t {
  PDL_JOB = 1,
  PDL_ENDDOC = 2,
  PDL_PAGE = 3,
  PDL_ENDPAGE = 4,
};
constexpr uint8_t kStringUtf16 = 1;

// Drawing records: u8 tag, u8 integer count n, u8 operand count m, n u32
// integers, m operands. An operand is the single byte '0' (absent) or a tag
// byte, a u32 length and that many bytes.
enum DrawingRecord : uint8_t {
  PDL_LINE = 32,        // x1, y1, x2, y2, mix; clip, brush
  PDL_TEXT = 33,        // text
  PDL_PAINT = 34,       // brush origin x, y, mix; clip, brush
  PDL_PATH = 35,        // brush origin x, y, mix, fill options; path, clip, fill brush, stroke brush, line attributes
  PDL_BITBLT = 36,      // target rectangle, source point, mask point, brush origin, ROP4; source, mask, clip, brush
  PDL_STRETCHBLT = 37,  // halftone origin, target rectangle, source rectangle, mask point, mode; source, mask, clip
};

// Operand tags.
enum OperandTag : uint8_t {
  kAbsent = '0',
  kClipOperand = ']',       // u32 count, count rectangles of four i16
  kColourOperand = 'C',     // u32 COLORREF
  kBrushOperand = 'S',      // 28-byte brush entry, the pattern body, the mask body
  kPathOperand = 'T',       // u32 clip-line count, the clip-line entries
  kLineAttrsOperand = 'U',  // u32 flags, u32 style count n, u32 style state, n u32 entries
  kBitmapOperand = 'R',     // a bitmap body: BITMAPINFOHEADER layout, palette, bits
  kTextOperand = 'V',       // the text record, page-relative
};

// The brush entry of a 'S' operand.
constexpr size_t kBrushEntrySize = 28;
enum BrushKind : uint32_t {
  kBrushSolid = 1,
  kBrushHatch = 2,
  kBrushPattern = 3,
};

}  // namespace pdl
