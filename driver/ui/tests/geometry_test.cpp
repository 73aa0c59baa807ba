// Page geometry from the model data and the settings.
#include <functional>

#include "driver_fixture.h"

namespace {

using namespace driver_fixture;

// Checks the page geometry that GetDevModeGeometry writes into a driver DEVMODE. A case takes the
// default DEVMODE of a freshly installed printer, changes a few settings, runs the calculation and
// compares the result. Three groups share this pattern: settings with a full expected geometry,
// settings that must be refused with the fields untouched, and changed model data of which only
// the left and top margins are compared. Sizes and margins are in pixels at the resolution of
// their own axis, except for the printable size, which is also given in whole millimetres.
struct Geometry {
  WORD widthMm, heightMm, width, height, left, top, physicalWidth, physicalHeight, xres, yres;
};

struct GeometryCase {
  const char *name;
  // Changes the default DEVMODE in place; settings it does not touch keep their installed values.
  std::function<void(DriverDevMode &)> settings;
  // For upright Letter: 5100 - 150 - 150 = 4800 wide and 6600 - 300 - 450 = 5850 high. The
  // millimetres are cut off, not rounded: 9.75 inches are 247.65 mm, stored as 247.
  Geometry expected;
};

// Letter, 8.5 x 11 inches, margins 0.25 left and right, 0.5 top, 0.75
// bottom; normal quality prints at 600 dpi, best at 1200 x 600.
const GeometryCase kGeometry[] = {
    {"LetterPortrait", [](DriverDevMode &) {}, {203, 247, 4800, 5850, 150, 300, 5100, 6600, 600, 600}},
    {"LetterBest",
     [](DriverDevMode &d) { d.dm.dmPrintQuality = DMRES_HIGH; },
     {203, 247, 9600, 5850, 300, 300, 10200, 6600, 1200, 600}},
    // Landscape at 270 degrees: left = top, right = bottom, top = right,
    // bottom = left; the resolutions change places.
    {"LetterLandscape270",
     [](DriverDevMode &d) {
       // Width now runs along the 11 inch side at 600 dpi: 6600 - 300 - 450 = 5850. Height runs
       // along 8.5 inches at 1200 dpi: 10200 - 300 - 300 = 9600.
       d.dm.dmOrientation = DMORIENT_LANDSCAPE;
       d.dm.dmPrintQuality = DMRES_HIGH;
     },
     {247, 203, 5850, 9600, 300, 300, 6600, 10200, 600, 1200}},
    {"LetterRotated180", [](DriverDevMode &d) { d.Rotate180 = 1; }, {203, 247, 4800, 5850, 150, 450, 5100, 6600, 600, 600}},
    {"NoMargins", [](DriverDevMode &d) { d.FitwellMode = 3; }, {215, 279, 5100, 6600, 0, 0, 5100, 6600, 600, 600}},
    {"SymmetricMargins", [](DriverDevMode &d) { d.FitwellMode = 4; }, {203, 241, 4800, 5700, 150, 450, 5100, 6600, 600, 600}},
    {"SymmetricForAutoDuplex",
     [](DriverDevMode &d) {
       // Automatic duplex gives both sides the larger vertical margin, as FitwellMode 4 does: 450
       // at top and bottom leaves 6600 - 900 = 5700.
       d.dm.dmDuplex = DMDUP_HORIZONTAL;
       d.AutoDuplex = 1;
     },
     {203, 241, 4800, 5700, 150, 450, 5100, 6600, 600, 600}},
    {"ManualDuplexKeepsTheMargins",
     [](DriverDevMode &d) {
       d.dm.dmDuplex = DMDUP_HORIZONTAL;
       // The same duplex setting without AutoDuplex leaves the unequal margins of 300 and 450
       // alone.
       d.AutoDuplex = 0;
     },
     {203, 247, 4800, 5850, 150, 300, 5100, 6600, 600, 600}},
    {"SeveralPagesPerSheetKeepTheMargins",
     [](DriverDevMode &d) {
       d.dm.dmDuplex = DMDUP_HORIZONTAL;
       d.AutoDuplex = 1;
       // PageMode overrules the symmetric margins that the two lines above would bring by
       // themselves.
       d.PageMode = 1;
     },
     {203, 247, 4800, 5850, 150, 300, 5100, 6600, 600, 600}},
    {"LowMemory", [](DriverDevMode &d) { d.LowMemoryMode = 1; }, {203, 247, 1200, 1462, 38, 75, 1275, 1650, 150, 150}},
    // A4 in millimetres: 210 x 297 mm are 8.2677 x 11.6929 inches.
    {"A4", [](DriverDevMode &d) { d.dm.dmPaperSize = DMPAPER_A4; }, {203, 271, 4810, 6415, 75, 300, 4960, 7015, 600, 600}},
    // The custom paper from the DEVMODE, metric: converted to inches first.
    {"CustomMetric",
     [](DriverDevMode &d) {
       d.dm.dmPaperSize = 256;
       // Tenths of a millimetre: 2100 is 210 mm or 8.2677 inches, which makes 4960 pixels at 600
       // dpi with the fraction dropped.
       d.CustomPaperWidth = 2100;
       d.CustomPaperHeight = 2970;
       d.CustomPaperMetric = 1;
     },
     {197, 271, 4660, 6415, 150, 300, 4960, 7015, 600, 600}},
    {"CustomInches",
     [](DriverDevMode &d) {
       d.dm.dmPaperSize = 256;
       // Hundredths of an inch when not metric: 400 is 4 inches, so 2400 pixels, less 150 on
       // either side = 2100.
       d.CustomPaperWidth = 400;
       d.CustomPaperHeight = 600;
       d.CustomPaperMetric = 0;
     },
     {88, 127, 2100, 3000, 150, 300, 2400, 3600, 600, 600}},
    // A banner prints without top and bottom margins.
    {"Banner",
     [](DriverDevMode &d) {
       // 100 inches long: 30000 pixels at 300 dpi. The side margins are 37.5 pixels; the left one
       // is stored as 38, yet the width is 2550 - 75 = 2475, so it is not worked out from the
       // rounded margin.
       d.dm.dmPaperSize = 267;
       d.dm.dmPrintQuality = DMRES_DRAFT;
       d.Banner = 1;
     },
     {209, 2540, 2475, 30000, 38, 0, 2550, 30000, 300, 300}},
};

class GeometryBase : public DriverTest {
 protected:
  void SetUp() override {
    SetCountry(1);
    Install();
  }
};

// The shared SetUp installs the unchanged model, so the cases differ in their settings alone.
class GeometryTest : public GeometryBase, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, FollowsTheSettings) {
  DriverDevMode dm = Defaults();
  GetParam().settings(dm);
  // An assertion, because after a refusal the fields below would still hold old values and give
  // ten misleading failures.
  ASSERT_TRUE(GetDevModeGeometry(Printer(), &dm));
  const Geometry &e = GetParam().expected;
  EXPECT_EQ(e.widthMm, dm.PrintableWidthMm);
  EXPECT_EQ(e.heightMm, dm.PrintableHeightMm);
  EXPECT_EQ(e.width, dm.PrintableWidth);
  EXPECT_EQ(e.height, dm.PrintableHeight);
  EXPECT_EQ(e.left, dm.PrintableLeft);
  EXPECT_EQ(e.top, dm.PrintableTop);
  EXPECT_EQ(e.physicalWidth, dm.PhysicalWidth);
  EXPECT_EQ(e.physicalHeight, dm.PhysicalHeight);
  EXPECT_EQ(e.xres, dm.HorzRes);
  EXPECT_EQ(e.yres, dm.VertRes);
}

INSTANTIATE_TEST_SUITE_P(Pages, GeometryTest, ::testing::ValuesIn(kGeometry),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
  const char *name;
  std::function<void(DriverDevMode &)> settings;
};

// Each entry breaks one condition of the calculation, which must then fail as a whole.
const RefusedCase kRefused[] = {
    {"Incomplete", [](DriverDevMode &d) { d.dm.dmFields &= ~DM_COLOR; }},
    {"PaperTheModelLacks", [](DriverDevMode &d) { d.dm.dmPaperSize = 55; }},
    // 100 inches at 1200 dpi are more pixels than the fields hold.
    {"BannerTooLongForTheFields",
     [](DriverDevMode &d) {
       d.dm.dmPaperSize = 267;
       d.dm.dmMediaType = 2;
       // At 1200 dpi the length is 120000, above the 65535 of a 16-bit field. At 600 dpi it would
       // be 60000 and still fit, so the case depends on these settings reaching the higher
       // resolution.
       d.dm.dmPrintQuality = DMRES_HIGH;
       d.QualityMode = -1;
     }},
    {"CustomPaperNarrowerThanItsMargins",
     [](DriverDevMode &d) {
       d.dm.dmPaperSize = 256;
       // 0.4 inches of paper against side margins of 0.25 inches each would leave a negative
       // printable width.
       d.CustomPaperWidth = 40;
       d.CustomPaperMetric = 0;
     }},
    {"CustomPaperOfNoSize",
     [](DriverDevMode &d) {
       d.dm.dmPaperSize = 256;
       d.CustomPaperWidth = 0;
       d.CustomPaperHeight = 0;
     }},
};

class GeometryRefusedTest : public GeometryBase, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(GeometryRefusedTest, LeavesTheFieldsAsTheyWere) {
  DriverDevMode dm = Defaults();
  GetParam().settings(dm);
  // Marker values no calculation here would produce, set after the case's own changes. If they
  // survive, the function did not write part of a result before it failed.
  dm.PrintableWidth = 1234;
  dm.HorzRes = 77;
  EXPECT_FALSE(GetDevModeGeometry(Printer(), &dm));
  EXPECT_EQ(1234, dm.PrintableWidth);
  EXPECT_EQ(77, dm.HorzRes);
}

INSTANTIATE_TEST_SUITE_P(Pages, GeometryRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

struct ModelCase {
  const char *name;
  // Keys that replace those of the standard model; an empty optional takes the key out.
  GeneralKeys keys;
  std::function<void(DriverDevMode &)> settings;
  bool computed;
  // Compared only when computed is true. At 600 dpi, 90 degrees turns the 0.75 inch bottom margin
  // into left = 450 and the 0.25 inch left margin into top = 150.
  WORD left, top;
};

const ModelCase kModels[] = {
    // Landscape at 90 degrees: left = bottom, top = left.
    {"Landscape90",
     {{"LandscapeAngle", "90"}},
     [](DriverDevMode &d) { d.dm.dmOrientation = DMORIENT_LANDSCAPE; },
     true,
     450,
     150},
    // Another angle leaves the margins as they are.
    {"LandscapeAngleMissing",
     {{"LandscapeAngle", std::nullopt}},
     [](DriverDevMode &d) { d.dm.dmOrientation = DMORIENT_LANDSCAPE; },
     true,
     150,
     300},
    // Without the render resolution nothing can be computed.
    {"LowMemoryResolutionMissing", {{"LowMemHorzRes", std::nullopt}}, [](DriverDevMode &d) { d.LowMemoryMode = 1; }, false, 0, 0},
    // Without a custom paper index the paper number 256 is an ordinary
    // paper, and this model gives it no size.
    {"NoCustomPaperIndex", {{"CustomPaperIndex", std::nullopt}}, [](DriverDevMode &d) { d.dm.dmPaperSize = 256; }, false, 0, 0},
};

// Derives from DriverTest directly, since each case installs its own model and the shared SetUp
// would install the standard one first.
class GeometryModelTest : public DriverTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(GeometryModelTest, FollowsTheModel) {
  SetCountry(1);
  Install(DriverModel(GetParam().keys));
  DriverDevMode dm = Defaults();
  GetParam().settings(dm);
  // The comparison with FALSE turns the BOOL into a bool, so any non-zero answer counts as
  // computed.
  ASSERT_EQ(GetParam().computed, GetDevModeGeometry(Printer(), &dm) != FALSE);
  if (GetParam().computed) {
    EXPECT_EQ(GetParam().left, dm.PrintableLeft);
    EXPECT_EQ(GetParam().top, dm.PrintableTop);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, GeometryModelTest, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
