// DeviceCapabilities of the driver, from the model data under the
// DEVMODE's selection.
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "proppages.h"

namespace {

using namespace driver_fixture;

// Asks the driver's DrvDeviceCapabilities for its answers and compares them with the installed
// model and the DEVMODE in use. Single numbers and list counts come from the kCaps table, which
// one parameterised test runs with a null output. The lists themselves are read by separate tests
// that pass a buffer of the expected size. CapsTest installs the default model in SetUp, while
// CapsModelTest leaves that to each test, because its tests change the model first. A null DEVMODE
// stands for the printer's own settings.
const DWORD kNone = 0xFFFFFFFFu;

struct CapCase {
  const char *name;
  WORD cap;
  std::function<void(DriverDevMode &)> devMode;  // null: the printer's own
  // kNone is -1 as a DWORD, DeviceCapabilities' answer for a capability that fails or is not
  // supported; 0 is a real answer, such as an empty list.
  DWORD result;
};

// Media 2 at high quality turns the DC_DUPLEX answer from 1 to 0, so duplex must follow the
// selection and not the printer alone.
auto Photo = [](DriverDevMode &d) {
  d.dm.dmMediaType = 2;
  d.dm.dmPrintQuality = DMRES_HIGH;
};
// Without DM_COLOR no model data is found for the DEVMODE. List counts drop to 0, the minimum
// extent to kNone and copies go from 99 to 100, while DC_FIELDS still reports the fields as given.
auto Incomplete = [](DriverDevMode &d) { d.dm.dmFields &= ~DM_COLOR; };

const CapCase kCaps[] = {
    {"Fields", DC_FIELDS, nullptr, kDriverFields},
    {"FieldsOfTheGivenDevMode", DC_FIELDS, Incomplete, kDriverFields & ~DM_COLOR},
    {"Size", DC_SIZE, nullptr, sizeof(DEVMODEW)},
    {"Extra", DC_EXTRA, nullptr, DRIVER_EXTRA_SIZE},
    {"Version", DC_VERSION, nullptr, DM_SPECVERSION},
    {"Driver", DC_DRIVER, nullptr, DRIVER_DEVMODE_VERSION},
    {"FileDependencies", DC_FILEDEPENDENCIES, nullptr, 0},
    {"TrueType", DC_TRUETYPE, nullptr, 1},
    {"EmfCompliant", DC_EMF_COMPLIANT, nullptr, 1},
    {"EnumResolutions", DC_ENUMRESOLUTIONS, nullptr, kNone},
    {"BinAdjust", DC_BINADJUST, nullptr, kNone},
    {"Collate", DC_COLLATE, nullptr, kNone},
    {"Duplex", DC_DUPLEX, nullptr, 1},
    {"DuplexOnPhotoPaper", DC_DUPLEX, Photo, 0},
    {"DuplexWithoutModelData", DC_DUPLEX, Incomplete, 0},
    {"Orientation", DC_ORIENTATION, nullptr, 270},
    {"OrientationWithoutModelData", DC_ORIENTATION, Incomplete, 270},
    {"Copies", DC_COPIES, nullptr, 99},
    {"CopiesWithoutModelData", DC_COPIES, Incomplete, 100},
    // 3 x 5 inches and 8.5 x 100 inches, in tenths of a millimetre.
    {"MinExtent", DC_MINEXTENT, nullptr, MAKELONG(762, 1270)},
    {"MaxExtent", DC_MAXEXTENT, nullptr, MAKELONG(2159, 25400)},
    {"MinExtentWithoutModelData", DC_MINEXTENT, Incomplete, kNone},
    {"PapersWithoutModelData", DC_PAPERS, Incomplete, 0},
    {"PaperSizesWithoutModelData", DC_PAPERSIZE, Incomplete, 0},
    {"PaperNamesWithoutModelData", DC_PAPERNAMES, Incomplete, 0},
    {"BinsWithoutModelData", DC_BINS, Incomplete, 0},
};

class CapsTest : public DriverTest, public ::testing::WithParamInterface<CapCase> {
 protected:
  void SetUp() override {
    SetCountry(1);
    Install();
  }
  // A null output asks for a number or a count; otherwise the buffer must have room for the whole
  // list, as no size is passed along.
  DWORD Ask(WORD cap, void *output, DEVMODEW *dm = nullptr) {
    return DrvDeviceCapabilities(Printer(), const_cast<LPWSTR>(kPrinter), cap, output, dm);
  }
};

TEST_P(CapsTest, Answers) {
  if (!GetParam().devMode) {
    EXPECT_EQ(GetParam().result, Ask(GetParam().cap, nullptr));
    return;
  }
  DriverDevMode dm = Defaults();
  GetParam().devMode(dm);
  EXPECT_EQ(GetParam().result, Ask(GetParam().cap, nullptr, &dm.dm));
}

// Case names become test names, so each must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Capabilities, CapsTest, ::testing::ValuesIn(kCaps),
                         [](const auto &info) { return std::string(info.param.name); });

// Cuts a buffer of fixed-width slots into strings. Each string ends at its terminator, so the
// driver must write one inside each slot; the 'x' fill of the callers makes a missing one show.
std::vector<std::u16string> Names(const std::vector<WCHAR> &slots, size_t slot) {
  std::vector<std::u16string> names;
  for (size_t at = 0; at < slots.size(); at += slot) names.emplace_back(&slots[at]);
  return names;
}

// "Odd" is allowed but cannot be selected: every list leaves it out, so the
// numbers, names and sizes stay parallel.
TEST_F(CapsTest, PaperListsStayParallel) {
  EXPECT_EQ(5u, Ask(DC_PAPERS, nullptr));
  EXPECT_EQ(5u, Ask(DC_PAPERNAMES, nullptr));
  EXPECT_EQ(5u, Ask(DC_PAPERSIZE, nullptr));

  // Three spare entries: they must keep 0xEEEE, which shows that the driver stops after the five
  // it counted.
  std::vector<WORD> papers(8, 0xEEEE);
  ASSERT_EQ(5u, Ask(DC_PAPERS, papers.data()));
  EXPECT_EQ((std::vector<WORD>{1, 9, 11, 267, 256, 0xEEEE, 0xEEEE, 0xEEEE}), papers);

  std::vector<WCHAR> names(5 * 64, u'x');
  ASSERT_EQ(5u, Ask(DC_PAPERNAMES, names.data()));
  EXPECT_EQ((std::vector<std::u16string>{u"Letter", u"A4", u"A5", u"Banner", u"Custom"}), Names(names, 64));

  std::vector<POINT> sizes(5);
  ASSERT_EQ(5u, Ask(DC_PAPERSIZE, sizes.data()));
  const POINT expected[] = {{2159, 2794}, {2100, 2970}, {1480, 2100}, {2159, 25400}, {2159, 2794}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i].x, sizes[i].x) << i;
    EXPECT_EQ(expected[i].y, sizes[i].y) << i;
  }
}

TEST_F(CapsTest, CustomPaperSizeComesFromTheDevMode) {
  DriverDevMode dm = Defaults();
  dm.CustomPaperWidth = 1000;
  dm.CustomPaperHeight = 1500;
  // Metric 1 means tenths of a millimetre, so 1000 x 1500 comes back unchanged, at the custom
  // paper's place, index 4.
  dm.CustomPaperMetric = 1;
  std::vector<POINT> sizes(5);
  ASSERT_EQ(5u, Ask(DC_PAPERSIZE, sizes.data(), &dm.dm));
  EXPECT_EQ(1000, sizes[4].x);
  EXPECT_EQ(1500, sizes[4].y);
}

TEST_F(CapsTest, BinsAndTheirNames) {
  EXPECT_EQ(2u, Ask(DC_BINS, nullptr));
  std::vector<WORD> bins(2);
  ASSERT_EQ(2u, Ask(DC_BINS, bins.data()));
  EXPECT_EQ((std::vector<WORD>{7, 4}), bins);
  std::vector<WCHAR> names(2 * 24, u'x');
  ASSERT_EQ(2u, Ask(DC_BINNAMES, names.data()));
  // The 30-character name is cut to 23.
  EXPECT_EQ((std::vector<std::u16string>{u"Auto", u"Rear Manual Feed Tray F"}), Names(names, 24));
}

TEST_F(CapsTest, UnknownPrinterWithoutADevModeAnswersNothing) {
  ClosePrinter(printer_);
  printer_ = nullptr;
  // DC_SIZE needs no model data, yet it too answers 0 once there is no printer.
  for (WORD cap : {DC_FIELDS, DC_PAPERS, DC_SIZE}) EXPECT_EQ(0u, Ask(cap, nullptr)) << cap;
}

class CapsModelTest : public DriverTest {};

TEST_F(CapsModelTest, PaperSizesWithoutACustomPaperIndex) {
  SetCountry(1);
  Install(DriverModel({{"CustomPaperIndex", std::nullopt}, {"MinPaperHeight", std::nullopt}}));
  std::vector<POINT> sizes(5);
  ASSERT_EQ(5u, DrvDeviceCapabilities(Printer(), nullptr, DC_PAPERSIZE, sizes.data(), nullptr));
  EXPECT_EQ(2159, sizes[0].x);
  // Paper 256 is then an ordinary paper, and the model gives it no size.
  EXPECT_EQ(0, sizes[4].x);
  EXPECT_EQ(kNone, DrvDeviceCapabilities(Printer(), nullptr, DC_MINEXTENT, nullptr, nullptr));
}

// Sizes travel as signed 16-bit tenths of a millimetre, at most 3.2 m: a
// 200-inch banner (5080 mm) is given as the largest size they hold, never
// as a wrapped negative one.
TEST_F(CapsModelTest, A200InchBannerIsGivenAsTheLargestSixteenBitSize) {
  SetCountry(1);
  Install(DriverModel({{"MaxPaperHeight", "200"}}));
  DriverDevMode dm = Defaults();
  dm.CustomPaperWidth = 850;
  // Metric 0 means hundredths of an inch: 850 gives 850 * 2.54 = 2159, and 20000 gives 50800,
  // above the limit of 32767.
  dm.CustomPaperHeight = 20000;
  dm.CustomPaperMetric = 0;
  std::vector<POINT> sizes(5);
  ASSERT_EQ(5u, DrvDeviceCapabilities(Printer(), const_cast<LPWSTR>(kPrinter), DC_PAPERSIZE, sizes.data(), &dm.dm));
  EXPECT_EQ(2159, sizes[4].x);
  EXPECT_EQ(0x7FFF, sizes[4].y);
  EXPECT_EQ(DWORD{MAKELONG(2159, 0x7FFF)},
            DrvDeviceCapabilities(Printer(), const_cast<LPWSTR>(kPrinter), DC_MAXEXTENT, nullptr, &dm.dm));
}

}  // namespace
