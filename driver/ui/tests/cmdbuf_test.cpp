// The DEVMODE command block and DocumentProperties without a dialog.
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "cmd_buf.h"
#include "driver_fixture.h"
#include "module_fixtures.h"
#include "platform_probe.h"
#include "proppages.h"
#include "spool_info.h"

namespace {

using namespace driver_fixture;
using quiv::testing::InstallFixture;

// Tests the command that a DEVMODE can carry in the CmdBuf of its private part, and the document
// property calls that show no dialog. A request holds a command, an item, an index and a value;
// the answer is a status and a value, with a text for media, in the output's CmdBuf, and a
// successful set also changes the named setting there. The first tests call ProcessCmdBuf
// directly, after PrepareDatForDevMode has loaded the model data for the request's selection. The
// later ones go through DrvDocumentProperties and its relatives, which run a command or merge the
// input into the printer's settings.
const DWORD kModeInOut = DM_IN_BUFFER | DM_OUT_BUFFER;

struct CmdCase {
  const char *name;
  BYTE command;
  DWORD item;
  // For CMDBUF_ENUM, 0 asks for the number of entries and 1 upwards names an entry. With three
  // page modes, index 3 gives value 2, index 4, one past the last, gives PAST_END, and 9 or a
  // negative index gives OUT_OF_RANGE.
  SHORT index;
  LONG value;
  // Edits the request before the model data is prepared, so it can choose the paper or the colour
  // mode that the command is judged by.
  std::function<void(DriverDevMode &)> preset;
  // OUT_OF_RANGE does not tell whether anything was stored. A colour temperature of 9 is stored as
  // the limit 4, while page mode 3 leaves the old mode in place.
  BYTE status;
  // A corrected value is answered as stored, 9 as 4 for the colour temperature; a refused one
  // comes back as it was sent.
  LONG answer;  // value field of the output
  // Looks at the private settings of the output, so a refused set can be shown to have left its
  // setting alone.
  std::function<void(const DriverDevMode &)> check;
  // Where a value is corrected to a limit, the correction is also written back into the input:
  // sending zoom 10 leaves 50 in the input and in the output. The rows that store nothing keep the
  // value they sent.
  std::optional<LONG> request = std::nullopt;  // value field of the input afterwards, when not as sent
};

// Rows need a callable even when there is nothing to do: the test calls preset and check without a
// test for empty, and an empty std::function throws when called.
auto Nothing = [](DriverDevMode &) {};
auto NoCheck = [](const DriverDevMode &) {};

// Takes the field as a template argument, which must be a LONG member of DriverDevMode. A field of
// another type needs a lambda of its own, as in the ExtraDryTime rows, where the stored 0xFFF1 is
// read back as the signed 16-bit value -15.
template <LONG DriverDevMode::*Field>
std::function<void(const DriverDevMode &)> Expect(LONG value) {
  // The value is captured by copy because the check lives on in the table after Expect has
  // returned.
  return [value](const DriverDevMode &d) { EXPECT_EQ(value, d.*Field); };
}

// Each row starts from the default DEVMODE, so rows don't depend on each other or on their order.
// The allowed page counts depend on the page mode: mode 0 has just 1, mode 1 has 2 and 4, and mode
// 2 has three entries, the second being 3. That is why a count of 3 is stored in mode 2 but
// becomes 4 in mode 1, and 9 becomes 4 in mode 2.
const CmdCase kCommands[] = {
    // Settings stored as given.
    {"SetPageBorders", CMDBUF_SET, CMDBUF_ITEM_PAGE_BORDERS, 0, 1, Nothing, CMDBUF_STATUS_DONE, 1,
     Expect<&DriverDevMode::PageBorders>(1)},
    {"SetFlipHorizontal", CMDBUF_SET, CMDBUF_ITEM_FLIP_HORIZONTAL, 0, 1, Nothing, CMDBUF_STATUS_DONE, 1,
     Expect<&DriverDevMode::FlipHorizontal>(1)},
    {"SetOrderedPrinting", CMDBUF_SET, CMDBUF_ITEM_ORDERED_PRINTING, 0, 1, Nothing, CMDBUF_STATUS_DONE, 1,
     Expect<&DriverDevMode::OrderedPrinting>(1)},
    {"SetPreview", CMDBUF_SET, CMDBUF_ITEM_PREVIEW, 0, 1, Nothing, CMDBUF_STATUS_DONE, 1,
     Expect<&DriverDevMode::PreviewRequested>(1)},
    {"SetRotate180", CMDBUF_SET, CMDBUF_ITEM_ROTATE180, 0, 1, Nothing, CMDBUF_STATUS_DONE, 1,
     Expect<&DriverDevMode::Rotate180>(1)},
    {"GetOrderedPrinting", CMDBUF_GET, CMDBUF_ITEM_ORDERED_PRINTING, 0, 0, [](DriverDevMode &d) { d.OrderedPrinting = 1; },
     CMDBUF_STATUS_DONE, 1, NoCheck},
    {"SetFitwellPaper", CMDBUF_SET, CMDBUF_ITEM_FITWELL_PAPER, 0, 9, Nothing, CMDBUF_STATUS_DONE, 9,
     Expect<&DriverDevMode::FitwellPhysicalPaperSize>(9)},
    // Read-only items.
    {"GetBannerSupport", CMDBUF_GET, CMDBUF_ITEM_BANNER_SUPPORT, 0, 0, Nothing, CMDBUF_STATUS_DONE, 1, NoCheck},
    {"SetBannerSupport", CMDBUF_SET, CMDBUF_ITEM_BANNER_SUPPORT, 0, 0, Nothing, CMDBUF_STATUS_READ_ONLY, 0, NoCheck},
    {"GetAutoDuplexUnitFromModel", CMDBUF_GET, CMDBUF_ITEM_AUTODUPLEX_UNIT, 0, 0, Nothing, CMDBUF_STATUS_DONE, 1, NoCheck},
    {"SetAutoDuplexUnit", CMDBUF_SET, CMDBUF_ITEM_AUTODUPLEX_UNIT, 0, 1, Nothing, CMDBUF_STATUS_READ_ONLY, 1, NoCheck},
    // Banner needs a banner paper.
    {"SetBannerOnLetter", CMDBUF_SET, CMDBUF_ITEM_BANNER, 0, 1, Nothing, CMDBUF_STATUS_REFUSED, 1,
     Expect<&DriverDevMode::Banner>(0)},
    {"SetBannerOnBannerPaper", CMDBUF_SET, CMDBUF_ITEM_BANNER, 0, 1, [](DriverDevMode &d) { d.dm.dmPaperSize = 267; },
     CMDBUF_STATUS_DONE, 1, Expect<&DriverDevMode::Banner>(1)},
    {"ClearBanner", CMDBUF_SET, CMDBUF_ITEM_BANNER, 0, 0, [](DriverDevMode &d) { d.Banner = 1; }, CMDBUF_STATUS_DONE, 0,
     Expect<&DriverDevMode::Banner>(0)},
    // Auto-duplex is checked as a merge checks it.
    {"SetAutoDuplex", CMDBUF_SET, CMDBUF_ITEM_AUTODUPLEX, 0, 1, [](DriverDevMode &d) { d.AutoDuplex = 0; }, CMDBUF_STATUS_DONE, 1,
     Expect<&DriverDevMode::AutoDuplex>(1)},
    {"SetAutoDuplexOnA5", CMDBUF_SET, CMDBUF_ITEM_AUTODUPLEX, 0, 1, [](DriverDevMode &d) { d.dm.dmPaperSize = DMPAPER_A5; },
     CMDBUF_STATUS_REFUSED, 1, Expect<&DriverDevMode::AutoDuplex>(0)},
    {"SetAutoDuplexLoadedPaper", CMDBUF_SET, CMDBUF_ITEM_AUTODUPLEX, 0, 1,
     [](DriverDevMode &d) {
       // With a fit mode on, the physical paper counts too. The document's paper is left at its
       // default here, and A5 as the loaded paper is enough to have auto-duplex refused.
       d.FitwellMode = 1;
       d.FitwellPhysicalPaperSize = DMPAPER_A5;
     },
     CMDBUF_STATUS_REFUSED, 1, Expect<&DriverDevMode::AutoDuplex>(0)},
    {"ClearAutoDuplex", CMDBUF_SET, CMDBUF_ITEM_AUTODUPLEX, 0, 0, Nothing, CMDBUF_STATUS_DONE, 0,
     Expect<&DriverDevMode::AutoDuplex>(0)},
    {"SetPenType", CMDBUF_SET, CMDBUF_ITEM_PEN_TYPE, 0, 1, Nothing, CMDBUF_STATUS_DONE, 1, Expect<&DriverDevMode::PenType>(1)},
    // Page modes and counts.
    {"SetPageMode", CMDBUF_SET, CMDBUF_ITEM_PAGE_MODE, 0, 1, [](DriverDevMode &d) { d.Banner = 1; }, CMDBUF_STATUS_DONE, 1,
     [](const DriverDevMode &d) {
       EXPECT_EQ(1, d.PageMode);
       // Setting page mode 1 has two side effects: the page count moves to 2, the lowest the mode
       // allows, and the banner goes off. Mode 0 in the next row leaves the banner on.
       EXPECT_EQ(2, d.PageCount);
       EXPECT_EQ(0, d.Banner);
     }},
    {"SetPageModeZeroKeepsBanner", CMDBUF_SET, CMDBUF_ITEM_PAGE_MODE, 0, 0, [](DriverDevMode &d) { d.Banner = 1; },
     CMDBUF_STATUS_DONE, 0, Expect<&DriverDevMode::Banner>(1)},
    {"SetPageModeBooklet", CMDBUF_SET, CMDBUF_ITEM_PAGE_MODE, 0, 3, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 3,
     Expect<&DriverDevMode::PageMode>(0)},
    {"SetPageCountPoster9", CMDBUF_SET, CMDBUF_ITEM_PAGE_COUNT, 0, 9, [](DriverDevMode &d) { d.PageMode = 2; },
     CMDBUF_STATUS_OUT_OF_RANGE, 4, Expect<&DriverDevMode::PageCount>(4), 4},
    {"SetPageCountPoster3", CMDBUF_SET, CMDBUF_ITEM_PAGE_COUNT, 0, 3, [](DriverDevMode &d) { d.PageMode = 2; },
     CMDBUF_STATUS_DONE, 3, Expect<&DriverDevMode::PageCount>(3)},
    {"SetPageCountSheet3", CMDBUF_SET, CMDBUF_ITEM_PAGE_COUNT, 0, 3, [](DriverDevMode &d) { d.PageMode = 1; },
     CMDBUF_STATUS_OUT_OF_RANGE, 4, Expect<&DriverDevMode::PageCount>(4), 4},
    {"SetPageCountSheet1", CMDBUF_SET, CMDBUF_ITEM_PAGE_COUNT, 0, 1, [](DriverDevMode &d) { d.PageMode = 1; },
     CMDBUF_STATUS_OUT_OF_RANGE, 2, Expect<&DriverDevMode::PageCount>(2), 2},
    {"SetPageCountOnePerSheet", CMDBUF_SET, CMDBUF_ITEM_PAGE_COUNT, 0, 4, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 1,
     Expect<&DriverDevMode::PageCount>(1), 1},
    {"SetPageCountBooklet", CMDBUF_SET, CMDBUF_ITEM_PAGE_COUNT, 0, 2,
     [](DriverDevMode &d) {
       // Mode 3 has no page counts to choose from; its enumeration gives 0 entries. A set
       // therefore has no limit to fall back to and stores nothing.
       d.PageMode = 3;
       // Differs from the 2 that is sent, so the check can tell an untouched count from a stored
       // one.
       d.PageCount = 7;
     },
     CMDBUF_STATUS_OUT_OF_RANGE, 2, Expect<&DriverDevMode::PageCount>(7)},
    // Ranges.
    {"ColorTempAbove", CMDBUF_SET, CMDBUF_ITEM_COLOR_TEMP, 0, 9, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 4,
     Expect<&DriverDevMode::ColorTemp>(4), 4},
    {"ColorTempBelow", CMDBUF_SET, CMDBUF_ITEM_COLOR_TEMP, 0, -9, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, -4,
     Expect<&DriverDevMode::ColorTemp>(-4), -4},
    {"ColorTempInside", CMDBUF_SET, CMDBUF_ITEM_COLOR_TEMP, 0, 3, Nothing, CMDBUF_STATUS_DONE, 3,
     Expect<&DriverDevMode::ColorTemp>(3)},
    {"Brightness", CMDBUF_SET, CMDBUF_ITEM_BRIGHTNESS, 0, -4, Nothing, CMDBUF_STATUS_DONE, -4,
     Expect<&DriverDevMode::Brightness>(-4)},
    {"Vividness", CMDBUF_SET, CMDBUF_ITEM_VIVIDNESS, 0, 5, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 4,
     Expect<&DriverDevMode::Vividness>(4), 4},
    {"InkLevels", CMDBUF_SET, CMDBUF_ITEM_INK_LEVELS, 0, 3, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 2,
     Expect<&DriverDevMode::InkLevels>(2), 2},
    {"ZoomBelow", CMDBUF_SET, CMDBUF_ITEM_ZOOM_FACTOR, 0, 10, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 50,
     Expect<&DriverDevMode::ZoomFactor>(50), 50},
    {"GetZoom", CMDBUF_GET, CMDBUF_ITEM_ZOOM_FACTOR, 0, 0, Nothing, CMDBUF_STATUS_DONE, 100, NoCheck},
    {"DryTime", CMDBUF_SET, CMDBUF_ITEM_EXTRA_DRY_TIME, 0, 12, Nothing, CMDBUF_STATUS_DONE, 12,
     [](const DriverDevMode &d) { EXPECT_EQ(12, d.ExtraDryTime); }},
    {"DryTimeNegative", CMDBUF_SET, CMDBUF_ITEM_EXTRA_DRY_TIME, 0, -5, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 0,
     [](const DriverDevMode &d) { EXPECT_EQ(0, d.ExtraDryTime); }, 0},
    {"GetDryTimeSignExtended", CMDBUF_GET, CMDBUF_ITEM_EXTRA_DRY_TIME, 0, 0, [](DriverDevMode &d) { d.ExtraDryTime = 0xFFF1; },
     CMDBUF_STATUS_DONE, -15, NoCheck},
    {"FitwellMode", CMDBUF_SET, CMDBUF_ITEM_FITWELL_MODE, 0, 2, Nothing, CMDBUF_STATUS_DONE, 2,
     Expect<&DriverDevMode::FitwellMode>(2)},
    {"FitwellModeNoMargins", CMDBUF_SET, CMDBUF_ITEM_FITWELL_MODE, 0, 3, Nothing, CMDBUF_STATUS_REFUSED, 3,
     Expect<&DriverDevMode::FitwellMode>(0)},
    // Grey scale only in monochrome.
    {"GrayScaleInColor", CMDBUF_SET, CMDBUF_ITEM_GRAYSCALE_MODE, 0, 2, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 2,
     Expect<&DriverDevMode::GrayScaleMode>(0)},
    {"GetGrayScaleInColor", CMDBUF_GET, CMDBUF_ITEM_GRAYSCALE_MODE, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    {"GrayScale", CMDBUF_SET, CMDBUF_ITEM_GRAYSCALE_MODE, 0, 3, [](DriverDevMode &d) { d.dm.dmColor = 1; }, CMDBUF_STATUS_DONE, 3,
     Expect<&DriverDevMode::GrayScaleMode>(3)},
    {"GrayScaleOutOfRange", CMDBUF_SET, CMDBUF_ITEM_GRAYSCALE_MODE, 0, 4, [](DriverDevMode &d) { d.dm.dmColor = 1; },
     CMDBUF_STATUS_OUT_OF_RANGE, 4, Expect<&DriverDevMode::GrayScaleMode>(0)},
    // Codes.
    {"Item255", CMDBUF_GET, 255, 0, 0, Nothing, CMDBUF_STATUS_BAD_CODE, 0, NoCheck},
    {"Item65280", CMDBUF_SET, 65280, 0, 0, Nothing, CMDBUF_STATUS_BAD_CODE, 0, NoCheck},
    {"ItemTopByte", CMDBUF_ENUM, 0xFF000001, 0, 0, Nothing, CMDBUF_STATUS_BAD_CODE, 0, NoCheck},
    {"Command4", 4, 1, 0, 0, Nothing, CMDBUF_STATUS_BAD_CODE, 0, NoCheck},
    {"UnknownSmallItem", CMDBUF_GET, 6, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    {"Item0", CMDBUF_SET, 0, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    {"Item200", CMDBUF_SET, 200, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    {"UnknownNumberedItem", CMDBUF_SET, 768, 0, 5, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 5, NoCheck},
    {"CodeAboveTheNumbered", CMDBUF_GET, 70000, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    {"MediaIsOnlyEnumerated", CMDBUF_GET, 65536, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    {"SmallItemHasNoEnumeration", CMDBUF_ENUM, 1, 0, 0, Nothing, CMDBUF_STATUS_UNKNOWN_ITEM, 0, NoCheck},
    // Enumerations.
    {"EnumPageModeCount", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_MODE, 0, 0, Nothing, CMDBUF_STATUS_DONE, 3, NoCheck},
    {"EnumPageMode3", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_MODE, 3, 0, Nothing, CMDBUF_STATUS_DONE, 2, NoCheck},
    {"EnumPageModePastEnd", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_MODE, 4, 0, Nothing, CMDBUF_STATUS_PAST_END, 0, NoCheck},
    {"EnumPageModeFarPastEnd", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_MODE, 9, 0, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 0, NoCheck},
    {"EnumPageCountOnePerSheet", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 1, 0, Nothing, CMDBUF_STATUS_DONE, 1, NoCheck},
    {"EnumPageCountOnePerSheetEnd", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 2, 0, Nothing, CMDBUF_STATUS_PAST_END, 0, NoCheck},
    {"EnumPageCountSheet", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 2, 0, [](DriverDevMode &d) { d.PageMode = 1; },
     CMDBUF_STATUS_DONE, 4, NoCheck},
    {"EnumPageCountPosterCount", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 0, 0, [](DriverDevMode &d) { d.PageMode = 2; },
     CMDBUF_STATUS_DONE, 3, NoCheck},
    {"EnumPageCountPoster", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 2, 0, [](DriverDevMode &d) { d.PageMode = 2; },
     CMDBUF_STATUS_DONE, 3, NoCheck},
    {"EnumPageCountBookletCount", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 0, 7, [](DriverDevMode &d) { d.PageMode = 3; },
     CMDBUF_STATUS_DONE, 0, NoCheck},
    {"EnumPageCountBooklet", CMDBUF_ENUM, CMDBUF_ITEM_PAGE_COUNT, 1, 7, [](DriverDevMode &d) { d.PageMode = 3; },
     CMDBUF_STATUS_PAST_END, 7, NoCheck},
    {"EnumMediaCount", CMDBUF_ENUM, CMDBUF_ITEM_MEDIA, 0, 0, Nothing, CMDBUF_STATUS_DONE, 3, NoCheck},
    {"EnumMediaPastEnd", CMDBUF_ENUM, CMDBUF_ITEM_MEDIA, 4, 0, Nothing, CMDBUF_STATUS_PAST_END, 0, NoCheck},
    {"EnumMediaNegative", CMDBUF_ENUM, CMDBUF_ITEM_MEDIA, -1, 0, Nothing, CMDBUF_STATUS_OUT_OF_RANGE, 0, NoCheck},
};

// Serves both the table and the plain TEST_F cases below. The plain ones have no parameter and
// must not call GetParam.
class CmdBufTest : public DriverTest, public ::testing::WithParamInterface<CmdCase> {
 protected:
  void SetUp() override {
    SetCountry(1);
    Install();
  }
  // A DEVMODE carrying a request.
  DriverDevMode Request(BYTE command, DWORD item, SHORT index, LONG value) {
    // Starts from the complete defaults, because the model data must be found for the request's
    // selection before a command can run.
    DriverDevMode dm = Defaults();
    dm.CmdBuf.command = command;
    dm.CmdBuf.item = item;
    dm.CmdBuf.index = index;
    dm.CmdBuf.value = value;
    // A planted status, so that a command that writes none doesn't pass by chance.
    dm.CmdBuf.status = 0xEE;
    return dm;
  }
};

TEST_P(CmdBufTest, AnswersByCommandItemIndexAndValue) {
  const CmdCase &c = GetParam();
  DriverDevMode in = Request(c.command, c.item, c.index, c.value);
  c.preset(in);
  // Taken after the preset and before any driver call, so the comparison at the end shows changes
  // by the driver and not by the test.
  DriverDevMode before = in;
  DriverDevMode out;
  // The output starts as a copy of the input. The checks on settings that a command must not touch
  // rely on this, such as the page count of 7 in mode 3.
  memcpy(&out, &in, sizeof(in));
  CDatFile dat;
  // Must follow the preset, since the model data is loaded for the paper, media and colour that
  // the request holds by then.
  ASSERT_TRUE(PrepareDatForDevMode(Printer(), &dat, &in.dm, TRUE));
  ProcessCmdBuf(&in.dm, &out.dm, &dat, Printer());
  EXPECT_EQ(c.status, out.CmdBuf.status);
  EXPECT_EQ(c.answer, out.CmdBuf.value);
  // Without an entry in the row, the input must still hold the value it was sent with.
  EXPECT_EQ(c.request.value_or(c.value), in.CmdBuf.value);
  c.check(out);
  // The public part is not a command's business.
  EXPECT_EQ(0, memcmp(&before.dm, &out.dm, sizeof(DEVMODEW)));
}

// A single row can be run as Commands/CmdBufTest.AnswersByCommandItemIndexAndValue/ColorTempAbove,
// with the row's name last.
INSTANTIATE_TEST_SUITE_P(Commands, CmdBufTest, ::testing::ValuesIn(kCommands),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CmdBufTest, EnumeratesTheAllowedMediaWithTheirNames) {
  DriverDevMode in = Request(CMDBUF_ENUM, CMDBUF_ITEM_MEDIA, 0, 0);
  // Selects Photo at high quality, to show that the enumeration still lists all three media and
  // not just the selected one.
  in.dm.dmMediaType = 2;
  in.dm.dmPrintQuality = DMRES_HIGH;
  CDatFile dat;
  // One load serves the whole loop: the index changes between the calls, but the selection does
  // not.
  ASSERT_TRUE(PrepareDatForDevMode(Printer(), &dat, &in.dm, TRUE));
  const std::u16string names[] = {u"Plain", u"Photo", u"Film"};
  for (SHORT k = 1; k <= 3; ++k) {
    in.CmdBuf.index = k;
    // A fresh copy for each index, so a name left from the call before cannot be taken for this
    // one's.
    DriverDevMode out = in;
    ProcessCmdBuf(&in.dm, &out.dm, &dat, Printer());
    EXPECT_EQ(CMDBUF_STATUS_DONE, out.CmdBuf.status) << k;
    EXPECT_EQ(k, out.CmdBuf.value);
    EXPECT_EQ(names[k - 1], out.CmdBuf.text);
  }
}

// A banner needs the request's own media and paper selected: when either
// cannot be, the banner paper selected before does not count.
TEST_F(CmdBufTest, BannerIsRefusedWhenTheRequestsPaperCannotBeSelected) {
  DriverDevMode in = Request(CMDBUF_SET, CMDBUF_ITEM_BANNER, 0, 1);
  // The model data is loaded with the banner paper 267 selected. This is the earlier selection
  // that must not help the requests below.
  in.dm.dmPaperSize = 267;
  CDatFile dat;
  ASSERT_TRUE(PrepareDatForDevMode(Printer(), &dat, &in.dm, TRUE));
  struct Case {
    DWORD media;
    short paper;
  } cases[] = {{1, 77}, {99, 267}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paper);
    // The DEVMODE changes here without a new PrepareDatForDevMode, so ProcessCmdBuf has to select
    // by the request and cannot rely on what the model data was loaded for.
    in.dm.dmMediaType = c.media;
    in.dm.dmPaperSize = c.paper;
    DriverDevMode out = in;
    ProcessCmdBuf(&in.dm, &out.dm, &dat, Printer());
    EXPECT_EQ(CMDBUF_STATUS_REFUSED, out.CmdBuf.status);
    EXPECT_EQ(0, out.Banner);
  }
}

TEST_F(CmdBufTest, AutoDuplexUnitFromThePrintersData) {
  // 0 stands for no unit and 3 for a present one. The 3 shows that a get returns the stored number
  // as it is, not reduced to 1, and that a value other than 1 also permits auto-duplex.
  for (DWORD stored : {0u, 3u}) {
    // The printer's own data takes precedence over the model, which answers 1 in the table's
    // GetAutoDuplexUnitFromModel row, where no such value is set.
    SetPrinterDword(u"QuivEnableAutoDuplexer", stored);
    DriverDevMode in = Request(CMDBUF_GET, CMDBUF_ITEM_AUTODUPLEX_UNIT, 0, 0);
    // The printer data of the printer asked, whatever the DEVMODE names.
    CopyText(in.dm.dmDeviceName, CCHDEVICENAME, u"Another Printer");
    CDatFile dat;
    ASSERT_TRUE(PrepareDatForDevMode(Printer(), &dat, &in.dm, TRUE));
    // Input and output are the same DEVMODE here, which ProcessCmdBuf has to allow.
    ProcessCmdBuf(&in.dm, &in.dm, &dat, Printer());
    EXPECT_EQ(CMDBUF_STATUS_DONE, in.CmdBuf.status);
    EXPECT_EQ(static_cast<LONG>(stored), in.CmdBuf.value);
    // Refused when the unit is absent.
    DriverDevMode set = Request(CMDBUF_SET, CMDBUF_ITEM_AUTODUPLEX, 0, 1);
    // Uses the model data loaded for the other request; both have the default selection and differ
    // in the device name and the command.
    ProcessCmdBuf(&set.dm, &set.dm, &dat, Printer());
    EXPECT_EQ(stored ? CMDBUF_STATUS_DONE : CMDBUF_STATUS_REFUSED, set.CmdBuf.status);
    EXPECT_EQ(stored ? 1 : 0, set.AutoDuplex);
  }
}

// Installs no model of its own accord, because the test builds one from scratch.
class MediaNamesTest : public DriverTest {};

// Media named by string ids: the enumeration gives each name as the
// model's string DLL shows it, and the raw name where the DLL lacks it.
TEST_F(MediaNamesTest, EnumerationTakesTheNamesFromTheStringDll) {
  // Puts the string DLL into the spooler's driver directory for 32-bit x86, version 3, under the
  // name that ResourceStringDll1 gives below.
  InstallFixture(machine_, "datstr.dll", "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\datstr.dll");
  DatBuilder b;
  b.Model("Small", 1);
  b.General("ResourceStringDll1", "datstr.dll");
  // Each feature is listed in both directions, name to number and number to name. The numbers 1, 3
  // and 5 have gaps, while the enumeration index runs 1, 2, 3.
  b.Feature("Media",
            {{"%10001%", "1"}, {"%10003%", "3"}, {"%10005%", "5"}, {"1", "%10001%"}, {"3", "%10003%"}, {"5", "%10005%"}});
  // 4294967293 is -3 as an unsigned 32-bit number (4294967296 - 3), so both entries stand for the
  // same quality, once signed and once unsigned.
  b.Feature("Quality", {{"Normal", "-3"}, {"4294967293", "Normal"}});
  b.Feature("Bin", {{"Tray", "7"}, {"7", "Tray"}});
  b.Feature("PaperSize", {{"A4", "9"}, {"9", "A4"}});
  // The order of the features here is the order of the columns in the constraint patterns below.
  b.Section(1, {"Media", "Quality", "Bin", "PaperSize"});
  b.Constraint(1, {{"*", "*", "*", "*"}, "%10001%", {"%10001%", "%10003%", "%10005%"}});
  // Gives each media one quality, one bin and one paper. Each pattern fixes the choices made so
  // far and leaves "*" for the rest: first the media, then media and quality, then the bin as
  // well.
  for (const char *media : {"%10001%", "%10003%", "%10005%"}) {
    b.Constraint(1, {{media, "*", "*", "*"}, "Normal", {"Normal"}});
    b.Constraint(1, {{media, "Normal", "*", "*"}, "Tray", {"Tray"}});
    b.Constraint(1, {{media, "Normal", "Tray", "*"}, "A4", {"A4"}});
  }
  Install(b);
  DriverDevMode in = Defaults();
  in.CmdBuf.command = CMDBUF_ENUM;
  in.CmdBuf.item = CMDBUF_ITEM_MEDIA;
  CDatFile dat;
  ASSERT_TRUE(PrepareDatForDevMode(Printer(), &dat, &in.dm, TRUE));
  // The first two names are the DLL's texts for 10001 and 10003. It has none for 10005, so the raw
  // name comes back with its percent signs.
  const std::u16string names[] = {u"Обычная бумага", u"Фотобумага", u"%10005%"};
  for (SHORT k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    in.CmdBuf.index = k;
    DriverDevMode out = in;
    ProcessCmdBuf(&in.dm, &out.dm, &dat, Printer());
    EXPECT_EQ(CMDBUF_STATUS_DONE, out.CmdBuf.status);
    EXPECT_EQ(names[k - 1], out.CmdBuf.text);
  }
}

class PhotoPenTest : public DriverTest {};

TEST_F(PhotoPenTest, PenTypeNeedsThePhotoPen) {
  // Changes two keys of the usual model: the photo pen is switched off, and the banner key is left
  // out altogether.
  Install(DriverModel({{"PhotoPenEnabled", "0"}, {"PrinterSupportsBanner", std::nullopt}}));
  DriverDevMode in = Defaults();
  in.CmdBuf.command = CMDBUF_SET;
  in.CmdBuf.item = CMDBUF_ITEM_PEN_TYPE;
  in.CmdBuf.value = 1;
  CDatFile dat;
  ASSERT_TRUE(PrepareDatForDevMode(Printer(), &dat, &in.dm, TRUE));
  DriverDevMode out = in;
  ProcessCmdBuf(&in.dm, &out.dm, &dat, Printer());
  // The same request is answered with DONE under the usual model (row SetPenType). Without the
  // photo pen the item is treated as a bad code, not as a refused value.
  EXPECT_EQ(CMDBUF_STATUS_BAD_CODE, out.CmdBuf.status);
  EXPECT_EQ(0, out.PenType);
  // Without the key, banner printing is not supported.
  in.CmdBuf.command = CMDBUF_GET;
  in.CmdBuf.item = CMDBUF_ITEM_BANNER_SUPPORT;
  ProcessCmdBuf(&in.dm, &out.dm, &dat, Printer());
  EXPECT_EQ(CMDBUF_STATUS_DONE, out.CmdBuf.status);
  // The input still carries the value 1 from the pen request, so this 0 is the answer and not an
  // echo of what was sent.
  EXPECT_EQ(0, out.CmdBuf.value);
}

// --- DocumentProperties without a dialog -------------------------------------

class DocumentPropertiesTest : public DriverTest {
 protected:
  void SetUp() override {
    SetCountry(1);
    Install();
  }
};

TEST_F(DocumentPropertiesTest, SizeQueries) {
  // 1932 is the size in bytes of the whole DEVMODE, public and private part. A mode of 0 asks for
  // it, and the next call shows that this holds even with an output buffer.
  EXPECT_EQ(1932, DrvDocumentProperties(nullptr, Printer(), const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0));
  DriverDevMode out;
  EXPECT_EQ(1932, DrvDocumentProperties(nullptr, Printer(), const_cast<LPWSTR>(kPrinter), &out.dm, nullptr, 0));
  EXPECT_EQ(1932, DrvAdvancedDocumentProperties(nullptr, Printer(), nullptr, nullptr, nullptr));
  // With an output buffer the advanced call no longer answers with the size; 0 is its result here.
  EXPECT_EQ(0, DrvAdvancedDocumentProperties(nullptr, Printer(), nullptr, &out.dm, nullptr));
  DOCUMENTPROPERTYHEADER header = {sizeof(header), 0,       Printer(), const_cast<LPWSTR>(kPrinter),
                                   nullptr,        nullptr, 0,         DM_OUT_BUFFER};
  // The header asks for output but has no output DEVMODE, which makes this a size query too. The
  // size is both returned and stored in cbOut.
  EXPECT_EQ(1932, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
  EXPECT_EQ(1932u, header.cbOut);
}

// The debugger sees where the property query went: the size query says
// so, a full query only enters.
TEST_F(DocumentPropertiesTest, WritesItsTraceLines) {
  quiv::testing::DebugOutputCapture debug;
  // A reference to the capture's own list, so it follows Clear() and the lines written later; a
  // copy would stay empty.
  const std::vector<std::string> &lines = debug.Lines();
  DriverDevMode out;
  DOCUMENTPROPERTYHEADER header = {sizeof(header), 0, Printer(), const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0, 0};
  EXPECT_EQ(1932, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
  EXPECT_EQ((std::vector<std::string>{"Entering SimpleDocumentProperties", "inside DDPS returning sizeof"}), lines);
  debug.Clear();
  header.pdmOut = &out.dm;
  header.fMode = DM_OUT_BUFFER;
  // With an output DEVMODE and DM_OUT_BUFFER the call does its work and returns 1 instead of the
  // size.
  EXPECT_EQ(1, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
  EXPECT_EQ(std::vector<std::string>{"Entering SimpleDocumentProperties"}, lines);
}

TEST_F(DocumentPropertiesTest, PromptEndsWithoutADialog) {
  DriverDevMode out;
  // The fill makes any write visible: dmSize must still read 0x5A5A after the cancelled call.
  memset(&out, 0x5A, sizeof(out));
  EXPECT_EQ(IDCANCEL, DrvDocumentProperties(nullptr, Printer(), nullptr, &out.dm, nullptr, DM_OUT_BUFFER | DM_PROMPT));
  EXPECT_EQ(0x5A5A, out.dm.dmSize);
}

TEST_F(DocumentPropertiesTest, OutputIsThePrintersDevMode) {
  DriverDevMode stored = Defaults();
  // Differs from the default copies, so that plain defaults in the output would not match.
  stored.dm.dmCopies = 4;
  StoreDevMode(&stored.dm);
  DriverDevMode out;
  // By handle, and by name when there is none.
  for (HANDLE printer : {Printer(), static_cast<HANDLE>(nullptr)}) {
    // Cleared for each pass, or the result by handle could stand in for a failed one by name.
    memset(&out, 0, sizeof(out));
    ASSERT_EQ(IDOK, DrvDocumentProperties(nullptr, printer, const_cast<LPWSTR>(kPrinter), &out.dm, nullptr, DM_OUT_BUFFER));
    EXPECT_EQ(0, memcmp(&stored, &out, sizeof(out)));
  }
}

TEST_F(DocumentPropertiesTest, MergesTheInputInPlace) {
  // A DEVMODE without this driver's private part, and with just the orientation and the copies
  // marked as set.
  DEVMODEW foreign = ForeignDevMode(DM_ORIENTATION | DM_COPIES);
  foreign.dmOrientation = DMORIENT_LANDSCAPE;
  foreign.dmCopies = 3;
  // Input and output in one buffer, as callers often pass them.
  std::vector<BYTE> buffer(DRIVER_DEVMODE_SIZE);
  memcpy(buffer.data(), &foreign, sizeof(foreign));
  DEVMODEW *dm = reinterpret_cast<DEVMODEW *>(buffer.data());
  // The output is larger than the foreign input and overwrites it, so the driver must have taken
  // what it needs from the input before it writes. The buffer is sized for the output.
  ASSERT_EQ(IDOK, DrvDocumentProperties(nullptr, Printer(), const_cast<LPWSTR>(kPrinter), dm, dm, kModeInOut));
  EXPECT_TRUE(IsOurDevMode(dm));
  EXPECT_EQ(DMORIENT_LANDSCAPE, dm->dmOrientation);
  EXPECT_EQ(3, dm->dmCopies);
  // Without DM_IN_BUFFER the input is not looked at.
  memcpy(buffer.data(), &foreign, sizeof(foreign));
  DriverDevMode out;
  // The landscape input is passed along but not announced in the mode, so the printer's own
  // portrait must come out.
  ASSERT_EQ(IDOK, DrvDocumentProperties(nullptr, Printer(), nullptr, &out.dm, dm, DM_OUT_BUFFER));
  EXPECT_EQ(DMORIENT_PORTRAIT, out.dm.dmOrientation);
}

TEST_F(DocumentPropertiesTest, RunsACommandOfTheInput) {
  DriverDevMode in = Defaults();
  in.CmdBuf.command = CMDBUF_SET;
  in.CmdBuf.item = CMDBUF_ITEM_COLOR_TEMP;
  in.CmdBuf.value = 2;
  // A value the printer doesn't have; it shows below whether the output was built from the input
  // or from the printer.
  in.dm.dmCopies = 6;
  DriverDevMode out;
  ASSERT_EQ(IDOK, DrvDocumentProperties(nullptr, Printer(), nullptr, &out.dm, &in.dm, kModeInOut));
  EXPECT_EQ(2, out.ColorTemp);
  EXPECT_EQ(CMDBUF_STATUS_DONE, out.CmdBuf.status);
  // The rest is the input's, not the printer's.
  EXPECT_EQ(6, out.dm.dmCopies);
  // The command works on the output; the caller's input keeps its old setting.
  EXPECT_EQ(0, in.ColorTemp);
}

TEST_F(DocumentPropertiesTest, CommandOnALongerPrivatePartStaysInTheOutput) {
  std::vector<BYTE> in(DRIVER_DEVMODE_SIZE + 100, 0);
  DriverDevMode request = Defaults();
  request.CmdBuf.command = CMDBUF_GET;
  request.CmdBuf.item = CMDBUF_ITEM_ZOOM_FACTOR;
  memcpy(in.data(), &request, sizeof(request));
  DEVMODEW *pIn = reinterpret_cast<DEVMODEW *>(in.data());
  // Declares 100 bytes more than the driver's private part has, as a DEVMODE with a longer private
  // part would.
  pIn->dmDriverExtra = DRIVER_EXTRA_SIZE + 100;
  std::vector<BYTE> out(DRIVER_DEVMODE_SIZE + 100, 0xEE);
  ASSERT_EQ(IDOK, DrvDocumentProperties(nullptr, Printer(), nullptr, reinterpret_cast<DEVMODEW *>(out.data()), pIn, kModeInOut));
  const DEVMODEW *pOut = reinterpret_cast<const DEVMODEW *>(out.data());
  // The output declares the driver's own length, not the input's, and the 0xEE right behind it
  // shows that none of the 100 extra bytes were copied.
  EXPECT_EQ(DRIVER_EXTRA_SIZE, pOut->dmDriverExtra);
  EXPECT_EQ(100, CmdBufOf(pOut)->value);
  EXPECT_EQ(0xEE, out[DRIVER_DEVMODE_SIZE]);
}

TEST_F(DocumentPropertiesTest, CommandNeedsModelDataForTheInput) {
  DriverDevMode in = Defaults();
  in.CmdBuf.command = CMDBUF_GET;
  in.CmdBuf.item = 1;
  // The model data cannot be loaded for this media, so the command is not run: the call ends with
  // IDCANCEL and leaves the output as it was.
  in.dm.dmMediaType = 99;  // not a media of the model
  DriverDevMode out;
  memset(&out, 0x5A, sizeof(out));
  EXPECT_EQ(IDCANCEL, DrvDocumentProperties(nullptr, Printer(), nullptr, &out.dm, &in.dm, kModeInOut));
  EXPECT_EQ(0x5A5A, out.dm.dmSize);
}

TEST_F(DocumentPropertiesTest, CommandZeroIsAnOrdinaryMerge) {
  DriverDevMode in = Defaults();
  // The command itself stays 0, so item and value have no effect. The result must be the input's
  // -1; a 2 would mean that the command had been run.
  in.CmdBuf.item = CMDBUF_ITEM_COLOR_TEMP;
  in.CmdBuf.value = 2;
  in.ColorTemp = -1;
  DriverDevMode out;
  ASSERT_EQ(IDOK, DrvDocumentProperties(nullptr, Printer(), nullptr, &out.dm, &in.dm, kModeInOut));
  EXPECT_EQ(-1, out.ColorTemp);
}

TEST_F(DocumentPropertiesTest, UnknownPrinterFails) {
  DriverDevMode out;
  // Cleared first, so that the error found afterwards comes from this call.
  SetLastError(0);
  // With no handle the printer has to be found by name. The failure is -1, apart from IDCANCEL,
  // which the tests above get for a prompt or a command that cannot run.
  EXPECT_EQ(-1, DrvDocumentProperties(nullptr, nullptr, const_cast<LPWSTR>(u"No Such Printer"), &out.dm, nullptr, DM_OUT_BUFFER));
  EXPECT_NE(0u, GetLastError());
}

}  // namespace
