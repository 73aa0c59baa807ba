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

#pragma pack(pop)

}  // namespace drawrec
