// The job ticket: the PDL_JOB record at the start of the first spool
// segment, written once per job when its first page starts, and the
// PDL_PAGE record that starts every page. Both are built from the job's
// driver DEVMODE and the model data under the DEVMODE's selection.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver_devmode.h"

class CDatFile;
class PdlWriter;
struct JOB_CONTEXT;

// One entry of a typed record: a flag, integer or size (times 10000) with
// its value, or a UTF-16 string.
struct TicketEntry {
  enum Kind { Flag, Integer, Size, String } kind;
  LPCSTR key;
  DWORD value;
  std::u16string text;
};

// The page's units (0 inches, 1 millimetres) and size times 10000: the
// DEVMODE's custom size when the paper chosen is the model's custom paper,
// else the model's size of the paper.
struct PageUnits {
  LONG units = 0;
  LONG width = 0;
  LONG height = 0;
};
PageUnits PageUnitsOf(const DriverDevMode &dm, CDatFile &dat);

// PDL_JOB's 40 entries in their order: 6 flags, 29 integers, 2 sizes and
// 3 strings.
std::vector<TicketEntry> JobTicketEntries(const DriverDevMode &dm, CDatFile &dat);
// PDL_PAGE's entries: 4 integers and 2 sizes, with a banner 4 sizes.
std::vector<TicketEntry> PageEntries(const DriverDevMode &dm, CDatFile &dat);

// A typed record with these entries, its counts taken from their kinds
// (the entries must be grouped flags, integers, sizes, strings).
BOOL WriteTypedRecord(PdlWriter &writer, BYTE type, const std::vector<TicketEntry> &entries);

// Opens the model data of the printer's driver and selects the options of
// the DEVMODE: "Printer" by the driver's name, then "Media", "Quality",
// "Bin" and "PaperSize". TRUE when the model data opened; an option the
// model does not know leaves the model's current one.
BOOL SyncModelSelection(HANDLE hPrinter, CDatFile &dat, const DriverDevMode &dm);

// The start-of-page converter: writes the ticket on the job's first page
// (then starts the return path, and the renderer when the job can print
// while it spools) and the page record on every page.
BOOL WritePageStart(JOB_CONTEXT *ctx);
