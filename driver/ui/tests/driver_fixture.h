// A machine with a small printer model installed as "Tintline 460".
//
// Section 2 constrains Media and Quality: plain paper allows draft, normal
// and best (default normal); photo paper allows normal, best and the
// high-resolution mode (default best); film allows normal only. The
// resolution follows the quality (draft 300, normal 600, best 1200 x 600,
// high resolution 2400 x 1200). Section 3 holds the bins (Auto, and a
// manual feed with a 30-character name), section 4 the papers: Letter
// (inches), A4 and A5 (millimetres), a banner paper 100 inches long, the
// custom paper 256, and "Odd", which is allowed but cannot be selected by
// its number.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <winddiui.h>

#include <map>
#include <optional>
#include <string>

#include "dat_builder.h"
#include "driver_devmode.h"
#include "model_data.h"
#include "printer_setup.h"
#include "test_machine.h"

namespace driver_fixture {

using quiv::OsKind;
using quiv::testing::DatBuilder;
using quiv::testing::TestMachine;

inline const char16_t kPrinter[] = u"Tintline 460";
inline const char16_t kManualBin[] = u"Rear Manual Feed Tray For Card";

// The fields a DEVMODE of the driver names.
inline constexpr DWORD kDriverFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                                       DM_DUPLEX | DM_TTOPTION | DM_COLLATE | DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE |
                                       DM_DITHERTYPE;

// General keys of the model; a key mapped to nullopt is left out.
using GeneralKeys = std::map<std::string, std::optional<std::string>>;

inline DatBuilder DriverModel(const GeneralKeys &changes = {}) {
  GeneralKeys general = {
      {"MaxCopies", "99"},        {"LandscapeAngle", "270"},      {"CustomPaperIndex", "256"},
      {"SupportAutoDuplex", "1"}, {"PrinterSupportsBanner", "1"}, {"PhotoPenEnabled", "1"},
      {"ImageEnhancements", "5"}, {"LowMemHorzRes", "150"},       {"LowMemVertRes", "150"},
      {"MinPaperWidth", "3"},     {"MinPaperHeight", "5"},        {"MaxPaperWidth", "8.5"},
      {"MaxPaperHeight", "100"},
  };
  for (const auto &[key, value] : changes) general[key] = value;

  DatBuilder b;
  b.Model("Tintline Test", 460);
  for (const auto &[key, value] : general) {
    if (value) b.General(key, *value);
  }
  b.Feature("Media", {{"Plain", "1"}, {"Photo", "2"}, {"Film", "3"}, {"1", "Plain"}, {"2", "Photo"}, {"3", "Film"}});
  b.Feature("Quality", {{"Draft", "-1"},
                        {"Normal", "-3"},
                        {"Best", "-4"},
                        {"PhotoRes", "-5"},
                        {"4294967295", "Draft"},
                        {"4294967293", "Normal"},
                        {"4294967292", "Best"},
                        {"4294967291", "PhotoRes"}});
  b.Feature("Bin",
            {{"Auto", "7"}, {"Rear Manual Feed Tray For Card", "4"}, {"7", "Auto"}, {"4", "Rear Manual Feed Tray For Card"}});
  b.Feature("PaperSize", {{"Letter", "1"},
                          {"A4", "9"},
                          {"A5", "11"},
                          {"Banner", "267"},
                          {"Custom", "256"},
                          {"Odd", "77"},
                          {"1", "Letter"},
                          {"9", "A4"},
                          {"11", "A5"},
                          {"267", "Banner"},
                          {"256", "Custom"}});

  b.Section(2, {"Media", "Quality"});
  b.Constraint(2, {{"*", "*"}, "Plain", {"Plain", "Photo", "Film"}});
  b.Constraint(2, {{"Plain", "*"}, "Normal", {"Draft", "Normal", "Best"}});
  b.Constraint(2, {{"Photo", "*"}, "Best", {"Normal", "Best", "PhotoRes"}});
  b.Constraint(2, {{"Film", "*"}, "Normal", {"Normal"}});
  b.Key(2, "RenderHorzRes",
        {{{"*", "Draft"}, "300"}, {{"*", "Normal"}, "600"}, {{"*", "Best"}, "1200"}, {{"*", "PhotoRes"}, "2400"}});
  b.Key(2, "RenderVertRes",
        {{{"*", "Draft"}, "300"}, {{"*", "Normal"}, "600"}, {{"*", "Best"}, "600"}, {{"*", "PhotoRes"}, "1200"}});
  b.Key(2, "MediaAutoDuplexCapable", {{{"Plain", "*"}, "1"}, {{"Photo", "*"}, "0"}, {{"Film", "*"}, "0"}});
  b.Key(2, "SupportDuplex", {{{"Plain", "*"}, "1"}, {{"Photo", "*"}, "0"}, {{"Film", "*"}, "0"}});

  b.Section(3, {"Bin"});
  b.Constraint(3, {{"*"}, "Auto", {"Auto", "Rear Manual Feed Tray For Card"}});

  b.Section(4, {"PaperSize"});
  b.Constraint(4, {{"*"}, "Letter", {"Letter", "A4", "A5", "Banner", "Custom", "Odd"}});
  auto perPaper = [&](const std::string &key, const std::map<std::string, std::string> &values) {
    std::vector<quiv::testing::DatKeyRow> rows;
    for (const auto &[paper, value] : values) rows.push_back({{paper}, value});
    b.Key(4, key, rows);
  };
  perPaper("Units", {{"Letter", "0"}, {"A4", "1"}, {"A5", "1"}, {"Banner", "0"}, {"Custom", "0"}});
  perPaper("WidthInUnits", {{"Letter", "8.5"}, {"A4", "210"}, {"A5", "148"}, {"Banner", "8.5"}});
  perPaper("HeightInUnits", {{"Letter", "11"}, {"A4", "297"}, {"A5", "210"}, {"Banner", "100"}});
  perPaper("LeftMargin", {{"Letter", "0.25"}, {"A4", "0.125"}, {"A5", "0.125"}, {"Banner", "0.125"}, {"Custom", "0.25"}});
  perPaper("RightMargin", {{"Letter", "0.25"}, {"A4", "0.125"}, {"A5", "0.125"}, {"Banner", "0.125"}, {"Custom", "0.25"}});
  perPaper("TopMargin", {{"Letter", "0.5"}, {"A4", "0.5"}, {"A5", "0.5"}, {"Banner", "0.5"}, {"Custom", "0.5"}});
  perPaper("BottomMargin", {{"Letter", "0.75"}, {"A4", "0.5"}, {"A5", "0.5"}, {"Banner", "0.5"}, {"Custom", "0.5"}});
  perPaper("PaperSizeAutoDuplexCapable", {{"Letter", "1"}, {"A4", "1"}, {"A5", "0"}, {"Banner", "0"}, {"Custom", "0"}});
  perPaper("PaperSizeFlipVertCapable", {{"Letter", "1"}, {"A4", "0"}, {"A5", "0"}, {"Banner", "0"}, {"Custom", "0"}});
  perPaper("SupportBanner", {{"Letter", "0"}, {"A4", "0"}, {"A5", "0"}, {"Banner", "1"}, {"Custom", "0"}});
  return b;
}

// Machine options for an OS kind.
inline TestMachine::Options MachineOptions(OsKind os) {
  TestMachine::Options options;
  options.os = os;
  return options;
}

// Sets the user's country (LOCALE_ICOUNTRY) of the current machine; a
// negative number makes the country unreadable.
void SetCountry(int country);

class DriverTest : public ::testing::Test {
 protected:
  explicit DriverTest(OsKind os = OsKind::Win2000) : machine_(MachineOptions(os)) {}
  ~DriverTest() override;

  // Installs the printer with the model (and the driver version given, 0
  // for the machine's own) and opens it.
  void Install(const DatBuilder &model = DriverModel(), DWORD driverVersion = 0);
  HANDLE Printer() const { return printer_; }
  void SetPrinterDword(const char16_t *name, DWORD value);
  // The printer's data value as a string or DWORD, or nullopt.
  std::optional<std::u16string> PrinterString(const char16_t *name);
  std::optional<DWORD> PrinterDword(const char16_t *name);
  // Stores a DEVMODE as the printer's (SetPrinter level 2).
  void StoreDevMode(const DEVMODEW *pdm);
  // The defaults for the installed printer.
  DriverDevMode Defaults();

  TestMachine machine_;
  HANDLE printer_ = nullptr;
};

// A DEVMODE of another driver: the public part only, with the given fields.
DEVMODEW ForeignDevMode(DWORD fields);

}  // namespace driver_fixture
