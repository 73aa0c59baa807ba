// Converting a complete group of drawing records: document and page
// records update the job, drawing groups become drawing records of the
// spool segment with their operands, realised brushes are kept, font
// queries are answered.
#pragma once

#include <windows.h>

#include <vector>

#include "job_context.h"

enum GroupAnswer {
  kAnswerNone,
  kAnswerFontPresent,
  kAnswerFontAbsent,
};

// Runs the converter of the group's first record. FALSE at once for an
// aborted job, and for any converter failure (an exception included).
BOOL DispatchGroup(JOB_CONTEXT *pJob, GroupAnswer *pAnswer);

// Sub-record readers, each from the cursor on. Clip rectangles and path
// points come back moved by the page offset.
BOOL ReadClipList(JOB_CONTEXT *pJob, std::vector<RECTL> *pRects);
BOOL ReadPathList(JOB_CONTEXT *pJob, DWORD *pLineCount, std::vector<BYTE> *pEntries);
// A surface and its bits, referenced in place, or copied with bCopy.
BOOL ReadSurface(JOB_CONTEXT *pJob, SURFACE_DESC *pSurface, BOOL bCopy);

// A device colour (blue in the low byte) in COLORREF order.
inline DWORD ColorRefOf(DWORD deviceColour) {
  return (deviceColour & 0xFF00FF00u) | (deviceColour & 0xFF) << 16 | (deviceColour >> 16 & 0xFF);
}

// A coordinate narrowed to 16 bits, clamped to their range.
inline SHORT Narrow16(LONG value) { return static_cast<SHORT>(value < -32768 ? -32768 : value > 32767 ? 32767 : value); }
