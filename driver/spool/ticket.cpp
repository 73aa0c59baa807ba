// The job ticket and the page records.
#include "ticket.h"

#include <cstring>

#include "job_context.h"
#include "launch.h"
#include "model_data.h"
#include "pdl_format.h"
#include "pdl_writer.h"
#include "spool_info.h"

namespace {

// Every ticket names the port as the first parallel port, whatever port
// the printer is on: the engine and the previewer have always read it so.
const char16_t kTicketPort[] = u"LPT1:";

// Reads a field by byte offset, with memcpy so that alignment does not matter. The step through
// LONG sign-extends narrow signed types: a SHORT of -2 becomes 0xFFFFFFFE, while a DWORD keeps its
// bits.
template <class T>
DWORD At(const DriverDevMode &dm, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const BYTE *>(&dm) + offset, sizeof value);
  return static_cast<DWORD>(static_cast<LONG>(value));
}
DWORD U32At(const DriverDevMode &dm, size_t offset) { return At<DWORD>(dm, offset); }
// Callers also pass offsets within DEVMODEW, which are right for the whole structure only as long
// as dm is its first member.
DWORD I16At(const DriverDevMode &dm, size_t offset) { return At<SHORT>(dm, offset); }
// Zero-extends, unlike I16At: a stored 0xFFFF gives 65535 here and 0xFFFFFFFF there. The input
// resolutions use it, so they cannot turn negative.
DWORD U16At(const DriverDevMode &dm, size_t offset) {
  WORD value;
  std::memcpy(&value, reinterpret_cast<const BYTE *>(&dm) + offset, sizeof value);
  return value;
}

// Stops at the terminator or at the capacity, whichever comes first. The capacity is tested before
// the character is read, so a completely filled array without a terminator is not overrun.
std::u16string Text(const WCHAR *text, size_t capacity) {
  size_t length = 0;
  while (length < capacity && text[length]) ++length;
  return std::u16string(text, length);
}

LONG Integer(CDatFile &dat, LPCWSTR key, LONG fallback) {
  LONG value = 0;
  return SUCCEEDED(dat.GetInteger(key, &value)) ? value : fallback;
}

// The option number selected now for a feature, or 0 when the lookup fails. The option's text is
// fetched because the call takes a buffer for it, then dropped.
LONG CurrentOption(CDatFile &dat, LPCWSTR feature) {
  WCHAR option[DAT_TEXT_SIZE] = {};
  LONG number = 0;
  return SUCCEEDED(dat.GetIndex(feature, option, &number)) ? number : 0;
}

// These four helpers fill kind, key, value and text in that order. The entry keeps the key as a
// bare pointer, so a key must outlive its entry; string literals do.
TicketEntry Flag(LPCSTR key, DWORD value) { return {TicketEntry::Flag, key, value, {}}; }
TicketEntry Int(LPCSTR key, DWORD value) { return {TicketEntry::Integer, key, value, {}}; }
TicketEntry Size(LPCSTR key, LONG value) { return {TicketEntry::Size, key, static_cast<DWORD>(value), {}}; }
TicketEntry Str(LPCSTR key, std::u16string text) { return {TicketEntry::String, key, 0, std::move(text)}; }

}  // namespace

// The custom branch is chosen by the paper selected in the model data, not by dmPaperSize
// directly, so SyncModelSelection has to run first for the result to match the DEVMODE.
PageUnits PageUnitsOf(const DriverDevMode &dm, CDatFile &dat) {
  PageUnits page;
  LONG custom = 0;
  if (SUCCEEDED(dat.GetInteger(u"CustomPaperIndex", &custom)) && custom == CurrentOption(dat, u"PaperSize")) {
    // The stored custom size is in tenths of the unit when the units word
    // is set, else in hundredths.
    page.units = static_cast<LONG>(U32At(dm, offsetof(DriverDevMode, CustomPaperMetric)));
    // Brings the stored number to units times 10000: 85 tenths are 8.5 and become 85000, 85
    // hundredths are 0.85 and become 8500.
    LONG scale = page.units ? 1000 : 100;
    page.width = static_cast<LONG>(U32At(dm, offsetof(DriverDevMode, CustomPaperWidth))) * scale;
    page.height = static_cast<LONG>(U32At(dm, offsetof(DriverDevMode, CustomPaperHeight))) * scale;
    return page;
  }
  page.units = Integer(dat, u"Units", 0);
  // A failed lookup gives a size of 0 whatever the call left in the variable.
  if (FAILED(dat.GetFixed(u"WidthInUnits", &page.width))) page.width = 0;
  if (FAILED(dat.GetFixed(u"HeightInUnits", &page.height))) page.height = 0;
  return page;
}

// The private settings are read at fixed byte offsets, so moving a field in DriverDevMode silently
// changes what the ticket says. Of the values here, the printer number, the units and the two
// sizes use the model data; paper, bin, media and quality come from the DEVMODE, even when the
// model does not know them.
std::vector<TicketEntry> JobTicketEntries(const DriverDevMode &dm, CDatFile &dat) {
  const DEVMODEW &pub = dm.dm;
  PageUnits page = PageUnitsOf(dm, dat);
  return {
      Flag("PageBorders", U32At(dm, 772)),
      Flag("FlipHorizontal", U32At(dm, 776)),
      Flag("OrderedPrinting", U32At(dm, 784)),
      Flag("Banner", U32At(dm, 788)),
      Flag("AutoDuplex", U32At(dm, 844)),
      Flag("LowMemoryModeSupport", U32At(dm, 868)),
      Int("ImageEnhancements", U32At(dm, 820)),
      Int("Printer", static_cast<DWORD>(CurrentOption(dat, u"Printer"))),
      Int("Media", pub.dmMediaType),
      Int("Quality", static_cast<DWORD>(QualityOptionOf(&pub))),
      Int("PaperSize", I16At(dm, offsetof(DEVMODEW, dmPaperSize))),
      Int("Bin", I16At(dm, offsetof(DEVMODEW, dmDefaultSource))),
      Int("CopyCount", I16At(dm, offsetof(DEVMODEW, dmCopies))),
      Int("Collate", I16At(dm, offsetof(DEVMODEW, dmCollate))),
      Int("Duplex", I16At(dm, offsetof(DEVMODEW, dmDuplex))),
      Int("PageMode", U32At(dm, 764)),
      Int("PageCount", U32At(dm, 768)),
      Int("Intensity", U32At(dm, 796)),
      Int("ColorTemp", U32At(dm, 800)),
      Int("Brightness", U32At(dm, 804)),
      Int("Vividness", U32At(dm, 808)),
      Int("InkLevels", U32At(dm, 812)),
      Int("Color", I16At(dm, offsetof(DEVMODEW, dmColor))),
      Int("InputHorzRes", U16At(dm, 1924)),
      Int("InputVertRes", U16At(dm, 1926)),
      Int("JobOrientation", I16At(dm, offsetof(DEVMODEW, dmOrientation))),
      Int("Units", static_cast<DWORD>(page.units)),
      Int("ZoomFactor", U32At(dm, 852)),
      Int("FitwellMode", U32At(dm, 856)),
      Int("FitwellPhysicalPaperSize", U32At(dm, 860)),
      Int("ExtraDryTime", I16At(dm, 864)),
      Int("PortraitAngle", U32At(dm, 780) ? 180 : 0),
      Int("PenType", U32At(dm, 848)),
      Int("PhyPageCount", 0),
      Int("GrayScaleMode", U32At(dm, 816)),
      Size("WidthInUnits", page.width),
      Size("HeightInUnits", page.height),
      Str("PrinterName", Text(dm.PrinterName, PRINTER_NAME_SIZE)),
      Str("PortName", kTicketPort),
      Str("DocumentName", Text(dm.DocumentName, DOCUMENT_NAME_SIZE)),
  };
}

std::vector<TicketEntry> PageEntries(const DriverDevMode &dm, CDatFile &dat) {
  PageUnits page = PageUnitsOf(dm, dat);
  std::vector<TicketEntry> entries = {
      Int("PageOrientation", I16At(dm, offsetof(DEVMODEW, dmOrientation))),
      Int("PaperSize", I16At(dm, offsetof(DEVMODEW, dmPaperSize))),
      Int("Bin", I16At(dm, offsetof(DEVMODEW, dmDefaultSource))),
      Int("Units", static_cast<DWORD>(page.units)),
      Size("WidthInUnits", page.width),
      Size("HeightInUnits", page.height),
  };
  // The margins are sizes and go at the end, which keeps the entries grouped by kind and raises
  // the size count from 2 to 4.
  if (dm.Banner) {
    entries.push_back(Size("TopMargin", 0));
    entries.push_back(Size("BottomMargin", 0));
  }
  return entries;
}

// The counts stand in the record's header, ahead of the entries, so the kinds are tallied before
// anything is written. Each count is a BYTE, which limits a record to 255 entries of one kind. A
// failed write returns at once, with the header and earlier entries already handed to the writer.
BOOL WriteTypedRecord(PdlWriter &writer, BYTE type, const std::vector<TicketEntry> &entries) {
  BYTE counts[4] = {};
  // Kind doubles as the index, so the enumerators must stay in the order WriteRecord takes its
  // counts.
  for (const TicketEntry &e : entries) ++counts[e.kind];
  if (!writer.WriteRecord(type, counts[0], counts[1], counts[2], counts[3])) return FALSE;
  for (const TicketEntry &e : entries) {
    // A size is written just like an integer; what tells them apart is the header's counts and the
    // position.
    BOOL ok = e.kind == TicketEntry::Flag     ? writer.WriteFlagEntry(e.key, e.value)
              : e.kind == TicketEntry::String ? writer.WriteStringEntry(e.key, e.text.c_str())
                                              : writer.WriteIntEntry(e.key, e.value);
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL SyncModelSelection(HANDLE hPrinter, CDatFile &dat, const DriverDevMode &dm) {
  CDriverInfo driver;
  CPrinterInfo printer;
  // Without the driver's data file there is nothing to select from, so dat is left unopened and
  // the caller decides whether to go on.
  if (!driver.Read(hPrinter) || !driver.Get()->pDataFile) return FALSE;
  if (FAILED(dat.Open(static_cast<LPCWSTR>(driver.Get()->pDataFile), FALSE, 0))) return FALSE;
  // An option the model does not know keeps the model's own: the job is
  // printed with it rather than not at all.
  if (printer.Read(hPrinter) && printer.Get()->pDriverName) dat.SetIndex(u"Printer", printer.Get()->pDriverName, 0);
  dat.SetIndex(u"Media", nullptr, static_cast<LONG>(dm.dm.dmMediaType));
  dat.SetIndex(u"Quality", nullptr, QualityOptionOf(&dm.dm));
  dat.SetIndex(u"Bin", nullptr, dm.dm.dmDefaultSource);
  dat.SetIndex(u"PaperSize", nullptr, dm.dm.dmPaperSize);
  return TRUE;
}

BOOL WritePageStart(JOB_CONTEXT *ctx) {
  if (!ctx || !ctx->pWriter) return FALSE;
  // Opened anew for each page, so the page record follows the job's DEVMODE as it is at that
  // moment.
  CDatFile dat;
  // A model that cannot be read still gets its pages; the sizes are 0.
  SyncModelSelection(ctx->hPrinter, dat, ctx->devMode);
  if (!ctx->pWriter->TicketWritten()) {
    // Done before the entries are built, so the ticket carries the forced value, and kept in the
    // job's DEVMODE for what follows.
    if (ctx->devMode.Banner) ctx->devMode.dm.dmCollate = DMCOLLATE_TRUE;
    if (!WriteTypedRecord(*ctx->pWriter, pdl::PDL_JOB, JobTicketEntries(ctx->devMode, dat))) {
      // The writer goes now, and with it every later write of the job.
      ReleaseJobWriter(ctx);
      DeleteFileW(ctx->szSpoolPath);
      return FALSE;
    }
    // Reached only after the ticket is written, so a failed ticket starts neither the return path
    // nor the renderer.
    StartReturnPath(ctx, dat);
    const DriverDevMode &dm = ctx->devMode;
    // The renderer starts early only for one-sided jobs without ordered printing and with a page
    // mode other than 3. A DMDUP_VERTICAL job, for example, starts none here.
    if (dm.dm.dmDuplex == DMDUP_SIMPLEX && !dm.OrderedPrinting && dm.PageMode != 3) StartRenderer(ctx, dm.PreviewRequested != 0);
  }
  // On the first page this follows the ticket, so that call writes two records; later calls write
  // this one alone.
  return WriteTypedRecord(*ctx->pWriter, pdl::PDL_PAGE, PageEntries(ctx->devMode, dat));
}
