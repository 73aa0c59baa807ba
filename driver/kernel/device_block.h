// One enabled device of the graphics driver: its DEVMODE, the spooler's
// printer handle its records go to, the document state, the record buffer
// and the band.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <cstdint>

#include "draw_records.h"

namespace drawrec {

// 'Rvql' as a multi-character constant (first character most significant).
constexpr uint32_t kBlockTag = 0x5276716Cu;
// 'Rtag' as the four characters read in memory.
constexpr ULONG kPoolTag = 0x67617452u;

// State flags.
constexpr uint32_t kDocumentOpen = 0x1;
constexpr uint32_t kStickyError = 0x2;
constexpr uint32_t kPageOpen = 0x4;
constexpr uint32_t kContinuesDoc = 0x8;

constexpr uint32_t kRecordBufferSize = 32768;

struct BandDescription {
  ULONG width;       // pixels
  ULONG bandHeight;  // lines the band memory holds
  ULONG pageHeight;  // lines
  ULONG horzDpi;
  ULONG vertDpi;
  ULONG bitsPerPixel;
  ULONG bandSize;  // bytes
  ULONG stride;    // bytes
  BYTE *memory;
};

struct DeviceBlock {
  uint32_t leadingTag;
  BYTE devmode[kDevModeSize];
  HANDLE module;
  HANDLE printer;
  HDEV gdiDevice;
  uint32_t flags;
  uint32_t pageCount;
  uint32_t nextBrush;
  HPALETTE palette;
  HSURF bandSurface;
  BYTE recordBuffer[kRecordBufferSize];
  BYTE *writePointer;
  uint32_t capacity;
  uint32_t used;
  BandDescription band;
  BOOL bandActive;
  uint32_t trailingTag;
};

// The block behind a DHPDEV, or null when it is not one of ours.
inline DeviceBlock *ValidBlock(DHPDEV dhpdev) {
  auto *block = reinterpret_cast<DeviceBlock *>(dhpdev);
  return block && block->leadingTag == kBlockTag && block->trailingTag == kBlockTag ? block : nullptr;
}

// The block of a surface's device, or null (ERROR_INVALID_PARAMETER set).
DeviceBlock *BlockOfSurface(SURFOBJ *pso);

// The band for a page of width x pageHeight pixels at 1 bpp: the stride
// in whole 32-bit words, and the band halved until it holds at most
// 250000 bytes.
void ComputeBandGeometry(ULONG width, ULONG pageHeight, BandDescription *band);

// A u16 of the DEVMODE copy, widened.
inline ULONG DevModeWord(const DeviceBlock &block, size_t offset) {
  return ULONG(block.devmode[offset]) | ULONG(block.devmode[offset + 1]) << 8;
}

// A u32 of the DEVMODE copy.
inline ULONG DevModeDword(const DeviceBlock &block, size_t offset) {
  return DevModeWord(block, offset) | DevModeWord(block, offset + 2) << 16;
}

// Offsets in the driver DEVMODE.
constexpr size_t kDocumentNameOffset = 1392;
constexpr size_t kDocumentNameChars = 256;
constexpr size_t kUserModeText = 1904;  // non-zero: text may go by font name
constexpr size_t kPrintableWidthMm = 1908;
constexpr size_t kPrintableHeightMm = 1910;
constexpr size_t kPrintableWidth = 1912;
constexpr size_t kPrintableHeight = 1914;
constexpr size_t kPrintableLeft = 1916;
constexpr size_t kPrintableTop = 1918;
constexpr size_t kPhysicalWidth = 1920;
constexpr size_t kPhysicalHeight = 1922;
constexpr size_t kHorzDpi = 1924;
constexpr size_t kVertDpi = 1926;

// Every entry runs its body through this: an exception ends the entry
// with ERROR_INVALID_FUNCTION and the result it had reached (the body
// moves `reached` on as its work gets done).
template <class Result, class Body>
Result Guarded(Result failure, Body body) {
  Result reached = failure;
  try {
    return body(reached);
  } catch (...) {
    EngSetLastError(ERROR_INVALID_FUNCTION);
    return reached;
  }
}

}  // namespace drawrec
