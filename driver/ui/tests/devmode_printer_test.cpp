// The printer fields of the driver's DEVMODE and the printer's current
// DEVMODE.
#include <cstring>
#include <functional>
#include <vector>

#include "driver_fixture.h"
#include "proppages.h"
#include "spool_info.h"

namespace {

using namespace driver_fixture;

struct UserModeTextCase {
  const char *name;
  std::optional<DWORD> value;
  LONG expected;
};

class UpdateFieldsTest : public DriverTest, public ::testing::WithParamInterface<UserModeTextCase> {};

TEST_P(UpdateFieldsTest, TakesThePrintersNameAndData) {
  Install();
  if (GetParam().value) SetPrinterDword(u"QuivEnableUserModeText", *GetParam().value);
  DriverDevMode dm = Defaults();
  CopyText(dm.PrinterName, PRINTER_NAME_SIZE, u"Another Printer");
  dm.UserModeText = 7;
  dm.ImageEnhancements = 0;
  ASSERT_TRUE(UpdatePrinterFields(&dm, Printer()));
  EXPECT_EQ(std::u16string(kPrinter), dm.PrinterName);
  EXPECT_EQ(GetParam().expected, dm.UserModeText);
  EXPECT_EQ(5, dm.ImageEnhancements);
  // A choice of the user stays.
  dm.ImageEnhancements = 9;
  dm.ImageEnhancementsSet = 1;
  ASSERT_TRUE(UpdatePrinterFields(&dm, kPrinter));
  EXPECT_EQ(9, dm.ImageEnhancements);
  EXPECT_FALSE(UpdatePrinterFields(&dm, u"No Such Printer"));
}

INSTANTIATE_TEST_SUITE_P(UserModeText, UpdateFieldsTest,
                         ::testing::Values(UserModeTextCase{"Missing", std::nullopt, 1}, UserModeTextCase{"Off", 0, 0},
                                           UserModeTextCase{"On", 7, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

class PrinterDevModeTest : public DriverTest {
 protected:
  void SetUp() override {
    Install();
    SetCountry(49);
  }
};

TEST_F(PrinterDevModeTest, WithoutAStoredDevModeGivesTheDefaults) {
  CPrinterDevMode current(kPrinter);
  ASSERT_TRUE(current.IsValid());
  DriverDevMode defaults = Defaults();
  EXPECT_EQ(0, memcmp(&defaults, current.Get(), sizeof(defaults)));
  EXPECT_FALSE(CPrinterDevMode(u"No Such Printer").IsValid());
}

TEST_F(PrinterDevModeTest, TakesItsOwnStoredDevMode) {
  DriverDevMode stored = Defaults();
  stored.ColorTemp = -2;
  stored.dm.dmCopies = 3;
  StoreDevMode(&stored.dm);
  CPrinterDevMode current(Printer());
  ASSERT_TRUE(current.IsValid());
  EXPECT_EQ(0, memcmp(&stored, current.Get(), sizeof(stored)));
}

TEST_F(PrinterDevModeTest, ConvertsAShorterFormOfItsOwn) {
  DriverDevMode source = Defaults();
  source.ColorTemp = -2;
  source.dm.dmCopies = 3;
  std::vector<BYTE> buffer(1900);
  DEVMODEW *short351 = reinterpret_cast<DEVMODEW *>(buffer.data());
  LONG size = 1900;
  ASSERT_TRUE(DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), &source.dm, short351, &size, CDM_CONVERT351));
  StoreDevMode(short351);
  CPrinterDevMode current(Printer());
  ASSERT_TRUE(current.IsValid());
  EXPECT_EQ(sizeof(DEVMODEW), current.Get()->dm.dmSize);
  EXPECT_EQ(DM_SPECVERSION, current.Get()->dm.dmSpecVersion);
  EXPECT_EQ(3, current.Get()->dm.dmCopies);
  EXPECT_EQ(-2, current.Get()->ColorTemp);
  EXPECT_TRUE(IsOurDevMode(&current.Get()->dm));
}

TEST_F(PrinterDevModeTest, ReplacesAForeignOrDamagedOneWithTheDefaults) {
  DEVMODEW foreign = ForeignDevMode(DM_COPIES);
  foreign.dmCopies = 4;
  DriverDevMode damaged = Defaults();
  damaged.dm.dmCopies = 4;
  damaged.Signature2 = 0;
  for (const DEVMODEW *stored : {&foreign, &damaged.dm}) {
    StoreDevMode(stored);
    CPrinterDevMode current(Printer());
    ASSERT_TRUE(current.IsValid());
    EXPECT_EQ(1, current.Get()->dm.dmCopies);
    // The defaults are those of this printer, not of the name stored.
    EXPECT_EQ(std::u16string(kPrinter), current.Get()->PrinterName);
    EXPECT_EQ(5, current.Get()->ImageEnhancements);
  }
}

}  // namespace
