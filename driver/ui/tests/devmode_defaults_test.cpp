// The driver's DEVMODE defaults: by country and model, without model data,
// and the default print quality.
#include <cstring>
#include <functional>
#include <vector>

#include "driver_fixture.h"
#include "proppages.h"
#include "spool_info.h"

namespace {

using namespace driver_fixture;

struct DefaultsCase {
  const char *name;
  OsKind os;
  int country;  // negative: unreadable
  short paper;
  LONG customWidth, customHeight, customMetric;
};

const DefaultsCase kDefaults[] = {
    {"UnitedStates", OsKind::Win2000, 1, DMPAPER_LETTER, 850, 1100, 0},
    {"Germany", OsKind::Win2000, 49, DMPAPER_A4, 2100, 2970, 1},
    {"RussiaOnNt4", OsKind::Nt4, 7, DMPAPER_A4, 2100, 2970, 1},
    {"CanadaOn98", OsKind::Win98, 2, DMPAPER_LETTER, 850, 1100, 0},
    {"Mexico", OsKind::Win2000, 52, DMPAPER_LETTER, 850, 1100, 0},
    {"Country59", OsKind::Win2000, 59, DMPAPER_LETTER, 850, 1100, 0},
    {"Country60", OsKind::Win2000, 60, DMPAPER_A4, 2100, 2970, 1},
    {"Country500", OsKind::Win2000, 500, DMPAPER_LETTER, 850, 1100, 0},
    {"Country600", OsKind::Win2000, 600, DMPAPER_A4, 2100, 2970, 1},
    {"Unreadable", OsKind::Win2000, -1, DMPAPER_LETTER, 850, 1100, 0},
};

class DefaultsTest : public DriverTest, public ::testing::WithParamInterface<DefaultsCase> {
 protected:
  DefaultsTest() : DriverTest(GetParam().os) {}
};

TEST_P(DefaultsTest, FollowTheCountryAndTheModel) {
  const DefaultsCase &c = GetParam();
  Install();
  SetCountry(c.country);
  DriverDevMode dm = Defaults();
  EXPECT_EQ(c.paper, dm.dm.dmPaperSize);
  EXPECT_EQ(c.paper, dm.FitwellPhysicalPaperSize);
  EXPECT_EQ(c.customWidth, dm.CustomPaperWidth);
  EXPECT_EQ(c.customHeight, dm.CustomPaperHeight);
  EXPECT_EQ(c.customMetric, dm.CustomPaperMetric);

  EXPECT_EQ(std::u16string(kPrinter), dm.dm.dmDeviceName);
  EXPECT_EQ(std::u16string(kPrinter), dm.PrinterName);
  EXPECT_EQ(DM_SPECVERSION, dm.dm.dmSpecVersion);
  EXPECT_EQ(DRIVER_DEVMODE_VERSION, dm.dm.dmDriverVersion);
  EXPECT_EQ(sizeof(DEVMODEW), dm.dm.dmSize);
  EXPECT_EQ(DRIVER_EXTRA_SIZE, dm.dm.dmDriverExtra);
  EXPECT_EQ(kDriverFields, dm.dm.dmFields);
  EXPECT_EQ(DMORIENT_PORTRAIT, dm.dm.dmOrientation);
  EXPECT_EQ(100, dm.dm.dmScale);
  EXPECT_EQ(1, dm.dm.dmCopies);
  EXPECT_EQ(DMCOLOR_COLOR, dm.dm.dmColor);
  EXPECT_EQ(DMDUP_SIMPLEX, dm.dm.dmDuplex);
  EXPECT_EQ(3, dm.dm.dmTTOption);
  EXPECT_EQ(3u, dm.dm.dmICMIntent);
  EXPECT_EQ(1u, dm.dm.dmDitherType);
  // The model's current options, enhancements and duplex unit.
  EXPECT_EQ(1u, dm.dm.dmMediaType);
  EXPECT_EQ(DMRES_MEDIUM, dm.dm.dmPrintQuality);
  EXPECT_EQ(DMBIN_AUTO, dm.dm.dmDefaultSource);
  EXPECT_EQ(5, dm.ImageEnhancements);
  EXPECT_EQ(1, dm.AutoDuplex);
  EXPECT_EQ(100, dm.ZoomFactor);
  EXPECT_EQ(1, dm.UserModeText);
  EXPECT_EQ(CMDBUF_TAG, dm.CmdBuf.tag);
  EXPECT_TRUE(IsOurDevMode(&dm.dm));
  EXPECT_TRUE(IsCompleteDevMode(&dm.dm));
}

INSTANTIATE_TEST_SUITE_P(Countries, DefaultsTest, ::testing::ValuesIn(kDefaults),
                         [](const auto &info) { return std::string(info.param.name); });

class DefaultsWithoutModelTest : public DriverTest {};

TEST_F(DefaultsWithoutModelTest, KeepTheFixedDefaults) {
  SetCountry(49);
  DriverDevMode none;
  SetDefaultDevMode(&none, nullptr);
  // A printer that does not exist has no model data either.
  DriverDevMode unknown;
  SetDefaultDevMode(&unknown, u"No Such Printer");
  for (const DriverDevMode *dm : {&none, &unknown}) {
    EXPECT_EQ(1u, dm->dm.dmMediaType);
    EXPECT_EQ(DMRES_MEDIUM, dm->dm.dmPrintQuality);
    EXPECT_EQ(DMBIN_AUTO, dm->dm.dmDefaultSource);
    EXPECT_EQ(0, dm->AutoDuplex);
    EXPECT_EQ(0, dm->ImageEnhancements);
    EXPECT_EQ(DMPAPER_A4, dm->dm.dmPaperSize);
  }
  EXPECT_EQ(0, none.dm.dmDeviceName[0]);
}

TEST_F(DefaultsWithoutModelTest, LongPrinterNameIsCutOnlyInThePublicPart) {
  const std::u16string name = u"Tintline 460 on the second floor, room 4";
  ASSERT_EQ(40u, name.size());
  DriverDevMode dm;
  SetDefaultDevMode(&dm, name.c_str());
  EXPECT_EQ(name.substr(0, 31), dm.dm.dmDeviceName);
  EXPECT_EQ(name, dm.PrinterName);
  EXPECT_EQ(0, dm.dm.dmPaperLength);
  EXPECT_EQ(0, dm.dm.dmPaperWidth);
}

// A model with A4 paper only and a chosen default quality.
DatBuilder SmallModel(const std::string &quality) {
  DatBuilder b;
  b.Model("Small", 1);
  b.Feature("Media", {{"Plain", "1"}, {"1", "Plain"}});
  b.Feature("Quality", {{"Draft", "-1"},
                        {"Best", "-4"},
                        {"PhotoRes", "-5"},
                        {"4294967295", "Draft"},
                        {"4294967292", "Best"},
                        {"4294967291", "PhotoRes"}});
  b.Feature("Bin", {{"Tray", "2"}, {"2", "Tray"}});
  b.Feature("PaperSize", {{"A4", "9"}, {"9", "A4"}});
  b.Section(1, {"Media", "Quality", "Bin", "PaperSize"});
  b.Constraint(1, {{"*", "*", "*", "*"}, "Plain", {"Plain"}});
  b.Constraint(1, {{"Plain", "*", "*", "*"}, quality, {"Draft", "Best", "PhotoRes"}});
  b.Constraint(1, {{"Plain", quality, "*", "*"}, "Tray", {"Tray"}});
  b.Constraint(1, {{"Plain", quality, "Tray", "*"}, "A4", {"A4"}});
  return b;
}

struct QualityCase {
  const char *quality;
  short printQuality;
  SHORT qualityMode;
};

class DefaultQualityTest : public DriverTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(DefaultQualityTest, StandsForTheModelsDefault) {
  Install(SmallModel(GetParam().quality));
  SetCountry(1);
  DriverDevMode dm = Defaults();
  EXPECT_EQ(GetParam().printQuality, dm.dm.dmPrintQuality);
  EXPECT_EQ(GetParam().qualityMode, dm.QualityMode);
  // The model lists no Letter: the DEVMODE keeps a paper the model has.
  EXPECT_EQ(DMPAPER_A4, dm.dm.dmPaperSize);
  EXPECT_EQ(2, dm.dm.dmDefaultSource);
  CDatFile dat;
  EXPECT_TRUE(PrepareDatForDevMode(Printer(), &dat, &dm.dm, FALSE));
}

INSTANTIATE_TEST_SUITE_P(Qualities, DefaultQualityTest,
                         ::testing::Values(QualityCase{"Draft", DMRES_DRAFT, 0}, QualityCase{"Best", DMRES_HIGH, 0},
                                           QualityCase{"PhotoRes", DMRES_HIGH, -1}),
                         [](const auto &info) { return std::string(info.param.quality); });

}  // namespace
