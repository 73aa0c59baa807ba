// The DEVMODE command block.
#include "cmd_buf.h"

#include <algorithm>
#include <cstring>

#include "devmode_helpers.h"
#include "model_data.h"
#include "spool_info.h"

namespace {

// Answers a request embedded in the private part of a DEVMODE: read, change or enumerate one
// driver setting. ProcessCmdBuf copies both DEVMODEs to a fixed layout, runs the request on the
// copies and writes the output's private part back. The run looks the item up in a table, and the
// item's kind selects how it is read or set. Current settings and the request come from the input
// copy, while changes, answer and status go to the output copy. A clamped value is also returned
// in the caller's request.
enum ItemKind {
  ItemKind_Plain,
  ItemKind_BannerSupport,
  ItemKind_Banner,
  ItemKind_AutoDuplexUnit,
  ItemKind_AutoDuplex,
  ItemKind_PenType,
  ItemKind_PageMode,
  ItemKind_PageCount,
  ItemKind_Range,
  ItemKind_FitwellMode,
  ItemKind_ExtraDryTime,
  ItemKind_GrayScale,
};

// The field is a pointer to a LONG member, null for items computed from the model or not stored as
// a LONG. Get's default case uses the field unchecked, so a kind with a null field needs its own
// case there. The limits count only for kinds whose Set case reads them; elsewhere 0, 0 does not
// mean a range.
struct ItemDef {
  DWORD code;
  ItemKind kind;
  LONG DriverDevMode::*field;
  LONG low;
  LONG high;
};

// CMDBUF_ITEM_MEDIA has no row: Enum tests for its code separately, and it can be neither read nor
// set.
const ItemDef kItems[] = {
    {CMDBUF_ITEM_PAGE_BORDERS, ItemKind_Plain, &DriverDevMode::PageBorders, 0, 0},
    {CMDBUF_ITEM_FLIP_HORIZONTAL, ItemKind_Plain, &DriverDevMode::FlipHorizontal, 0, 0},
    {CMDBUF_ITEM_ORDERED_PRINTING, ItemKind_Plain, &DriverDevMode::OrderedPrinting, 0, 0},
    {CMDBUF_ITEM_BANNER_SUPPORT, ItemKind_BannerSupport, nullptr, 0, 0},
    {CMDBUF_ITEM_BANNER, ItemKind_Banner, &DriverDevMode::Banner, 0, 0},
    {CMDBUF_ITEM_PREVIEW, ItemKind_Plain, &DriverDevMode::PreviewRequested, 0, 0},
    {CMDBUF_ITEM_AUTODUPLEX_UNIT, ItemKind_AutoDuplexUnit, nullptr, 0, 0},
    {CMDBUF_ITEM_AUTODUPLEX, ItemKind_AutoDuplex, &DriverDevMode::AutoDuplex, 0, 0},
    {CMDBUF_ITEM_ROTATE180, ItemKind_Plain, &DriverDevMode::Rotate180, 0, 0},
    {CMDBUF_ITEM_PEN_TYPE, ItemKind_PenType, &DriverDevMode::PenType, 0, 0},
    {CMDBUF_ITEM_PAGE_MODE, ItemKind_PageMode, &DriverDevMode::PageMode, 0, 2},
    {CMDBUF_ITEM_PAGE_COUNT, ItemKind_PageCount, &DriverDevMode::PageCount, 0, 0},
    {CMDBUF_ITEM_COLOR_TEMP, ItemKind_Range, &DriverDevMode::ColorTemp, -4, 4},
    {CMDBUF_ITEM_BRIGHTNESS, ItemKind_Range, &DriverDevMode::Brightness, -4, 4},
    {CMDBUF_ITEM_VIVIDNESS, ItemKind_Range, &DriverDevMode::Vividness, -4, 4},
    {CMDBUF_ITEM_INK_LEVELS, ItemKind_Range, &DriverDevMode::InkLevels, -2, 2},
    {CMDBUF_ITEM_ZOOM_FACTOR, ItemKind_Range, &DriverDevMode::ZoomFactor, 50, 100},
    {CMDBUF_ITEM_FITWELL_MODE, ItemKind_FitwellMode, &DriverDevMode::FitwellMode, 0, 2},
    {CMDBUF_ITEM_FITWELL_PAPER, ItemKind_Plain, &DriverDevMode::FitwellPhysicalPaperSize, 0, 0},
    {CMDBUF_ITEM_EXTRA_DRY_TIME, ItemKind_ExtraDryTime, nullptr, 0, 30},
    {CMDBUF_ITEM_GRAYSCALE_MODE, ItemKind_GrayScale, &DriverDevMode::GrayScaleMode, 0, 3},
};

const ItemDef *FindItem(DWORD code) {
  for (const ItemDef &item : kItems) {
    if (item.code == code) return &item;
  }
  return nullptr;
}

// Values an enumeration lists: PageMode, and PageCount by PageMode.
struct ValueList {
  // Just the first count values are meaningful; the rest are zero.
  LONG values[3];
  int count;
};
const ValueList kPageModes = {{0, 1, 2}, 3};
// Must agree with the counts Set accepts for each page mode. A mode outside 0 to 2 gives an empty
// list, so index 0 answers 0 and index 1 is already past the end.
ValueList PageCountsFor(LONG pageMode) {
  switch (pageMode) {
    case 0:
      return {{1}, 1};
    case 1:
      return {{2, 4}, 2};
    case 2:
      return {{2, 3, 4}, 3};
    default:
      return {{}, 0};
  }
}

// A DEVMODE of this driver in the 1932-byte form, whatever form it came in.
void Normalize(const DEVMODEW *pdm, DriverDevMode *pOut) {
  // Clearing first matters for a DEVMODE with a shorter public part: the fields it lacks read as
  // 0.
  memset(pOut, 0, sizeof(*pOut));
  // Copies no more than both sides hold, so a larger dmSize cannot spill into the private part.
  // That part is then placed at its fixed offset, wherever it began in the source.
  memcpy(&pOut->dm, pdm, std::min<size_t>(pdm->dmSize, sizeof(DEVMODEW)));
  memcpy(reinterpret_cast<BYTE *>(pOut) + sizeof(DEVMODEW), PrivatePart(pdm), DRIVER_EXTRA_SIZE);
}

// Handles a single request. It keeps references, so both DEVMODE copies and the model data must
// outlive it.
class CCmdBufRun {
 public:
  CCmdBufRun(const DriverDevMode &in, DriverDevMode &out, CDatFile &dat, HANDLE hPrinter)
      : m_in(in), m_out(out), m_dat(dat), m_hPrinter(hPrinter) {}

  void Run();
  // The value to write back into the request, when a range clamped it.
  bool HasClamped() const { return m_bClamped; }
  // Meaningful only when HasClamped is true; a plain 0 could otherwise pass for a clamped result.
  LONG Clamped() const { return m_nClamped; }

 private:
  void Get(const ItemDef &item);
  void Set(const ItemDef &item);
  void Enum(const ItemDef *item);
  void EnumList(const ValueList &list);
  void EnumMedia();
  void Answer(LONG value) { m_out.CmdBuf.value = value; }
  void Status(BYTE status) { m_out.CmdBuf.status = status; }
  // Reports a clamped value when it differs from the request.
  void ReportClamped(LONG value, LONG request);

  const DriverDevMode &m_in;
  DriverDevMode &m_out;
  CDatFile &m_dat;
  HANDLE m_hPrinter;
  bool m_bClamped = false;
  LONG m_nClamped = 0;
};

void CCmdBufRun::Run() {
  const CmdBuf &request = m_in.CmdBuf;
  const DWORD code = request.item;
  // Success is assumed first and the handlers overwrite it when something goes wrong, so a handler
  // that succeeds need not set a status.
  Status(CMDBUF_STATUS_DONE);
  // These codes are rejected before the table is searched, which separates a bad code from an item
  // that is merely unknown. The command check also lets the last branch below treat whatever is
  // neither enumerate nor get as a set.
  if (request.command < CMDBUF_GET || request.command > CMDBUF_ENUM || code == 255 || code == 65280 || code >= 0xFF000000UL) {
    Status(CMDBUF_STATUS_BAD_CODE);
    return;
  }
  const ItemDef *item = FindItem(code);
  if (request.command == CMDBUF_ENUM) {
    // The item may be null here, since media is enumerated without a table row.
    Enum(item);
  } else if (!item) {
    // Unknown small and numbered items, and codes above the numbered ones.
    Status(CMDBUF_STATUS_UNKNOWN_ITEM);
  } else if (request.command == CMDBUF_GET) {
    Get(*item);
  } else {
    Set(*item);
  }
}

// Answers from the input copy, so the caller sees the settings it sent, not those of the output
// DEVMODE.
void CCmdBufRun::Get(const ItemDef &item) {
  switch (item.kind) {
    case ItemKind_BannerSupport:
      Answer(ModelFlag(m_dat, u"PrinterSupportsBanner") ? 1 : 0);
      return;
    case ItemKind_AutoDuplexUnit: {
      // Stays the answer if the check stores nothing.
      LONG value = 0;
      AutoDuplexUnitPresent(m_dat, m_hPrinter, &value);
      Answer(value);
      return;
    }
    case ItemKind_ExtraDryTime:
      // The field is a WORD; the cast restores the sign, so 0xFFFE is answered as -2.
      Answer(static_cast<SHORT>(m_in.ExtraDryTime));
      return;
    case ItemKind_GrayScale:
      // The grayscale mode exists just for monochrome jobs; with colour the item is reported as
      // unknown, in Set as well.
      if (m_in.dm.dmColor != DMCOLOR_MONOCHROME) {
        Status(CMDBUF_STATUS_UNKNOWN_ITEM);
        return;
      }
      Answer(m_in.*item.field);
      return;
    default:
      Answer(m_in.*item.field);
      return;
  }
}

// The setting has already been changed to the nearest allowed value when this runs, so the
// out-of-range status here does not mean nothing was done. A colour temperature of 7 is stored as
// 4, answered as 4 and passed back through Clamped.
void CCmdBufRun::ReportClamped(LONG value, LONG request) {
  if (value != request) {
    Status(CMDBUF_STATUS_OUT_OF_RANGE);
    Answer(value);
    m_bClamped = true;
    m_nClamped = value;
  }
}

// Conditions are tested on the input copy and results stored in the output copy, so a setting that
// differs between the two is judged by the input's value.
void CCmdBufRun::Set(const ItemDef &item) {
  const LONG request = m_in.CmdBuf.value;
  switch (item.kind) {
    case ItemKind_Plain:
      m_out.*item.field = request;
      return;
    case ItemKind_BannerSupport:
    case ItemKind_AutoDuplexUnit:
      Status(CMDBUF_STATUS_READ_ONLY);
      return;
    case ItemKind_Banner:
      // Turning the banner off needs no support from the model. Turning it on first selects the
      // input's media and paper, because the support flag is read under that selection, and the
      // selection stays in the model data afterwards.
      if (request == 0) {
        m_out.Banner = 0;
      } else if (SUCCEEDED(m_dat.SetIndex(u"Media", nullptr, static_cast<LONG>(m_in.dm.dmMediaType))) &&
                 SUCCEEDED(m_dat.SetIndex(u"PaperSize", nullptr, m_in.dm.dmPaperSize)) && ModelFlag(m_dat, u"SupportBanner")) {
        m_out.Banner = request;
      } else {
        Status(CMDBUF_STATUS_REFUSED);
      }
      return;
    case ItemKind_AutoDuplex: {
      if (request == 0) {
        m_out.AutoDuplex = 0;
        return;
      }
      // With FitwellMode 1 the check uses the physical paper size instead of the document's paper
      // size.
      LONG paper = m_in.FitwellMode == 1 ? m_in.FitwellPhysicalPaperSize : m_in.dm.dmPaperSize;
      // Any non-zero request is stored as 1 when allowed. A refusal stores 0, so it also switches
      // off a setting that was on.
      m_out.AutoDuplex = AutoDuplexAllowed(m_dat, m_hPrinter, paper) ? 1 : 0;
      if (!m_out.AutoDuplex) Status(CMDBUF_STATUS_REFUSED);
      return;
    }
    case ItemKind_PenType:
      if (ModelFlag(m_dat, u"PhotoPenEnabled"))
        m_out.PenType = request;
      else
        Status(CMDBUF_STATUS_BAD_CODE);
      return;
    case ItemKind_PageMode:
      // A bad mode is refused rather than clamped, and the current mode, count and banner stay as
      // they were.
      if (request < item.low || request > item.high) {
        Status(CMDBUF_STATUS_OUT_OF_RANGE);
        return;
      }
      m_out.PageMode = request;
      m_out.PageCount = 2;
      // A banner cannot be combined with a page mode other than 0, so choosing one drops it.
      if (request != 0) m_out.Banner = 0;
      return;
    case ItemKind_PageCount: {
      LONG count;
      switch (m_in.PageMode) {
        case 0:
          count = 1;
          break;
        case 1:
          // Mode 1 has no count of 3: a request for 3 is stored as 4 and reported as clamped.
          count = request <= 2 ? 2 : 4;
          break;
        case 2:
          // Mode 2 takes 2, 3 or 4, so 7 becomes 4 and 0 becomes 2.
          count = std::clamp<LONG>(request, 2, 4);
          break;
        default:
          // A booklet has no page count to choose.
          Status(CMDBUF_STATUS_OUT_OF_RANGE);
          return;
      }
      m_out.PageCount = count;
      ReportClamped(count, request);
      return;
    }
    case ItemKind_Range: {
      // For the zoom factor, limited to 50 through 100, a request of 30 stores 50.
      LONG value = std::clamp(request, item.low, item.high);
      m_out.*item.field = value;
      ReportClamped(value, request);
      return;
    }
    case ItemKind_FitwellMode:
      if (request < item.low || request > item.high)
        Status(CMDBUF_STATUS_REFUSED);
      else
        m_out.FitwellMode = request;
      return;
    case ItemKind_ExtraDryTime: {
      // Clamped to 0 through 30 before narrowing, so the cast to WORD loses nothing; a request of
      // -5 stores 0.
      LONG value = std::clamp(request, item.low, item.high);
      m_out.ExtraDryTime = static_cast<WORD>(value);
      ReportClamped(value, request);
      return;
    }
    case ItemKind_GrayScale:
      if (m_in.dm.dmColor != DMCOLOR_MONOCHROME)
        Status(CMDBUF_STATUS_UNKNOWN_ITEM);
      else if (request < item.low || request > item.high)
        Status(CMDBUF_STATUS_OUT_OF_RANGE);
      else
        m_out.GrayScaleMode = request;
      return;
  }
}

void CCmdBufRun::Enum(const ItemDef *item) {
  // Tested on the code itself because the item is null for media.
  if (m_in.CmdBuf.item == CMDBUF_ITEM_MEDIA) {
    EnumMedia();
  } else if (item && item->kind == ItemKind_PageMode) {
    EnumList(kPageModes);
  } else if (item && item->kind == ItemKind_PageCount) {
    EnumList(PageCountsFor(m_in.PageMode));
  } else {
    // Items without an enumeration.
    Status(CMDBUF_STATUS_UNKNOWN_ITEM);
  }
}

// Index 0 asks for the number of values and 1 onwards for the values. For page counts in mode 1,
// indexes 0 to 2 answer 2, 2 and 4; index 3 is past the end and 4 is out of range. A caller
// stepping up by one therefore meets the end status first.
void CCmdBufRun::EnumList(const ValueList &list) {
  const int index = m_in.CmdBuf.index;
  if (index == 0)
    Answer(list.count);
  else if (index >= 1 && index <= list.count)
    Answer(list.values[index - 1]);
  else if (index == list.count + 1)
    Status(CMDBUF_STATUS_PAST_END);
  else
    Status(CMDBUF_STATUS_OUT_OF_RANGE);
}

// Follows the same index scheme, but any index above the count is past the end, as is a model
// whose media cannot be counted.
void CCmdBufRun::EnumMedia() {
  const int index = m_in.CmdBuf.index;
  if (index < 0) {
    Status(CMDBUF_STATUS_OUT_OF_RANGE);
    return;
  }
  int count = 0;
  if (FAILED(m_dat.GetAllowedCount(u"Media", &count))) {
    Status(CMDBUF_STATUS_PAST_END);
    return;
  }
  if (index == 0) {
    Answer(count);
    return;
  }
  WCHAR text[DAT_TEXT_SIZE] = {};
  LONG number = 0;
  // The request counts from 1 and the model from 0. The bound is tested first, so the model is not
  // asked for an entry beyond its count.
  if (index > count || FAILED(m_dat.GetAllowedIndex(u"Media", index - 1, text, &number))) {
    Status(CMDBUF_STATUS_PAST_END);
    return;
  }
  // Media answers with both the name, limited to the block's text size, and the option number.
  CopyText(m_out.CmdBuf.text, CMDBUF_TEXT_SIZE, text);
  Answer(number);
}

}  // namespace

// A missing argument, a DEVMODE of another driver or an empty command returns without touching
// either DEVMODE, so no status is set. The ownership check must come before Normalize, which
// copies a private part of fixed size.
void ProcessCmdBuf(DEVMODEW *pIn, DEVMODEW *pOut, CDatFile *pDat, HANDLE hPrinter) {
  if (!pIn || !pOut || !pDat || !IsOurDevMode(pIn) || !IsOurDevMode(pOut) || CmdBufOf(pIn)->command == CMDBUF_NONE) return;
  DriverDevMode in;
  DriverDevMode out;
  Normalize(pIn, &in);
  Normalize(pOut, &out);
  CCmdBufRun run(in, out, *pDat, hPrinter);
  run.Run();
  // The output's public fields are left alone. Its other private settings survive because the copy
  // started from them.
  memcpy(PrivatePart(pOut), reinterpret_cast<const BYTE *>(&out) + sizeof(DEVMODEW), DRIVER_EXTRA_SIZE);
  // The one change made to the input's request: the caller finds the value actually used in place
  // of the one it asked for.
  if (run.HasClamped()) CmdBufOf(pIn)->value = run.Clamped();
}
