// The job context: everything the spooler-side DLL keeps for one print
// job, from DrvSplStartDoc to DrvSplClose. The spooler's thread runs the
// exports; the return-path thread shares the printer handle, the spool
// path, the engine's handles and the events.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_devmode.h"
#include "pdl_writer.h"

// dwFlags
#define JOB_ABORTED 0x4

// A group of the drawing record stream is collected in at most this many
// writes.
#define MAX_RECORD_PIECES 500

// One write of the group being collected: the caller's bytes used in
// place while the call lasts, or a copy that outlives it.
struct RECORD_PIECE {
  const BYTE *pData;
  DWORD cbData;
  BOOL bOwned;
  std::vector<BYTE> copy;  // the bytes when bOwned
};

struct RECORD_PIECES {
  RECORD_PIECE pieces[MAX_RECORD_PIECES];
  DWORD count;
  // The read cursor: piece index and position within it.
  DWORD cursorPiece;
  DWORD cursorPos;
  // Bits chunks still to come for the last surface record.
  DWORD chunksExpected;
  // The group-end bit taken off that surface record.
  BOOL bGroupEndTaken;
};

// A surface as a REC_SURFACE record and its bits describe it.
struct SURFACE_DESC {
  DWORD width;
  DWORD height;
  DWORD cbBits;
  const BYTE *pBits;
  DWORD stride;  // made positive
  DWORD uniq;
  DWORD format;  // BMF_1BPP ... BMF_32BPP
  WORD layout16;
  WORD flags;  // BMF_TOPDOWN
  std::vector<DWORD> palette;
  std::vector<BYTE> bitsCopy;  // the bits when the surface is kept (brushes)
};

// A realised brush, or the brush of one drawing group.
struct BRUSH_ENTRY {
  DWORD colour;
  DWORD kind;  // 1 solid, 2 hatch, 3 pattern
  DWORD hatchStyle;
  DWORD colour1;
  DWORD colour2;
  std::unique_ptr<SURFACE_DESC> pattern;
  std::unique_ptr<SURFACE_DESC> mask;
};

struct JOB_CONTEXT {
  DWORD dwFlags;
  // The job's driver DEVMODE, from the start-of-document record.
  DriverDevMode devMode;
  RECORD_PIECES records;
  // The realised brushes, entry k being drawrec's brush number k.
  std::vector<BRUSH_ENTRY> brushes;
  // The face names of the printer's fonts, listed on the first font query.
  BOOL bFontsListed;
  std::vector<std::u16string> printerFonts;
  // Full path of the first spool segment.
  WCHAR szSpoolPath[MAX_PATH];
  // The return-path names are formed from this path.
  WCHAR szReturnBase[MAX_PATH];
  PdlWriter *pWriter;
  BOOL bDocumentEnded;
  BOOL bEngineStarted;
  HANDLE hEngineStartEvent;
  HANDLE hEngineProcess;
  HANDLE hEngineThread;
  HANDLE hPrinter;
  HANDLE hReturnThread;
  BOOL bReroutePrd;
  HANDLE hPipeReadyEvent;
  HANDLE hPipeWrite;
  DWORD dwJobId;
  // The return path's watchdog: when data last came back, and whether the
  // return path gave up.
  volatile LONG lLastReturnTick;
  BOOL bReturnPathFailed;
};

// The module of spoolside.dll (set by its entry; NULL in a program that
// links the library).
extern HINSTANCE g_hSpoolsideModule;

// A new context for a job: everything cleared; the process, thread and
// pipe handles INVALID_HANDLE_VALUE, the events NULL.
std::unique_ptr<JOB_CONTEXT> NewJobContext(HANDLE hPrinter, DWORD dwJobId);
// Closes the job's current segment as it stands and drops the writer: the
// context holds none afterwards, so nothing writes through it or releases
// it again.
void ReleaseJobWriter(JOB_CONTEXT *ctx);
// Deletes every segment file of the job (after its writer's release).
void DeleteJobSegments(JOB_CONTEXT *ctx);
