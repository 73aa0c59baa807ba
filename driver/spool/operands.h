// The operands of the spool segment's drawing records, written from what
// the sub-record readers found.
#pragma once

#include <windows.h>

#include <vector>

#include "job_context.h"

// Hatch styles from this one on are pattern brushes (the hatches are
// HS_HORIZONTAL to HS_DIAGCROSS).
constexpr DWORD kFirstPatternStyle = HS_DIAGCROSS + 1;

// The page offset every page coordinate gets.
struct PAGE_OFFSET {
  LONG x;
  LONG y;
};

// ']' clip: the rectangles narrowed to 16 bits; '0' for none.
BOOL WriteClipOperand(PdlWriter &writer, const std::vector<RECTL> *pRects);
// 'T' path; '0' for none.
BOOL WritePathOperand(PdlWriter &writer, const std::vector<BYTE> *pEntries, DWORD lineCount);
// 'C' colour or 'S' brush; '0' for none.
BOOL WriteBrushOperand(PdlWriter &writer, const BRUSH_ENTRY *pBrush);
// 'R' bitmap, 16 and 32 bits per pixel converted to 24; '0' for none.
// FALSE also for a surface whose rows do not lie in its bits.
BOOL WriteBitmapOperand(PdlWriter &writer, const SURFACE_DESC *pSurface);

// The bytes of a bitmap body, for tests and brush operands.
BOOL BitmapBody(const SURFACE_DESC &surface, std::vector<BYTE> *pBody);
