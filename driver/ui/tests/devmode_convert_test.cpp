// Conversion of the driver's DEVMODE between its forms.
#include <cstring>
#include <functional>
#include <vector>

#include "driver_fixture.h"
#include "proppages.h"
#include "spool_info.h"

namespace {

using namespace driver_fixture;

enum class Input { Own220, Own188, Foreign };

struct ConvertCase {
  const char *name;
  DWORD mode;
  LONG size;
  Input input;
  WORD outSize;  // dmSize of the output frame (CDM_CONVERT)
  BOOL result;
  DWORD error;
  LONG sizeAfter;
  WORD specAfter;
  LONG colorTempAfter;  // from the input's private part, or the frame's (7)
};

const ConvertCase kConvert[] = {
    {"ConvertOwn", CDM_CONVERT, 1932, Input::Own220, 220, TRUE, 0, 1932, 0x401, 3},
    {"ConvertTooSmall", CDM_CONVERT, 1931, Input::Own220, 220, FALSE, ERROR_INVALID_PARAMETER, 1931, 0, 0},
    {"ConvertFrom351", CDM_CONVERT, 1932, Input::Own188, 220, TRUE, 0, 1932, 0x401, 3},
    {"ConvertTo212", CDM_CONVERT, 1924, Input::Own220, 212, TRUE, 0, 1924, 0x400, 3},
    {"ConvertForeignKeepsThePrivatePart", CDM_CONVERT, 1932, Input::Foreign, 220, TRUE, 0, 1932, 0x401, 7},
    {"Convert351", CDM_CONVERT351, 1900, Input::Own220, 0, TRUE, 0, 1900, 0x320, 3},
    {"Convert351Foreign", CDM_CONVERT351, 4000, Input::Foreign, 0, TRUE, 0, 1900, 0x320, 0},
    {"Convert351TooSmall", CDM_CONVERT351, 1899, Input::Own220, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 1900, 0, 0},
    {"DriverDefault", CDM_DRIVER_DEFAULT, 1932, Input::Own220, 0, TRUE, 0, 1932, 0x401, 0},
    {"DriverDefaultTooSmall", CDM_DRIVER_DEFAULT, 100, Input::Own220, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 1932, 0, 0},
    {"OtherMode", 3, 1932, Input::Own220, 0, FALSE, ERROR_INVALID_PARAMETER, 1932, 0, 0},
};

class ConvertTest : public DriverTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertTest, ByModeAndSize) {
  const ConvertCase &c = GetParam();
  Install();
  DriverDevMode own = Defaults();
  own.ColorTemp = 3;
  own.dm.dmCopies = 5;
  std::vector<BYTE> own188(1900);
  LONG size351 = 1900;
  ASSERT_TRUE(DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), &own.dm, reinterpret_cast<DEVMODEW *>(own188.data()), &size351,
                                CDM_CONVERT351));
  DEVMODEW foreign = ForeignDevMode(DM_COPIES);
  foreign.dmCopies = 5;
  const DEVMODEW *in = c.input == Input::Own220   ? &own.dm
                       : c.input == Input::Own188 ? reinterpret_cast<DEVMODEW *>(own188.data())
                                                  : &foreign;

  std::vector<BYTE> out(4000, 0xEE);
  DEVMODEW *outDm = reinterpret_cast<DEVMODEW *>(out.data());
  if (c.mode == CDM_CONVERT) {
    DriverDevMode frame = Defaults();
    frame.ColorTemp = 7;
    memcpy(out.data(), &frame, sizeof(DEVMODEW));
    memcpy(out.data() + c.outSize, reinterpret_cast<BYTE *>(&frame) + sizeof(DEVMODEW), DRIVER_EXTRA_SIZE);
    outDm->dmSize = c.outSize;
  }
  LONG size = c.size;
  SetLastError(0);
  EXPECT_EQ(c.result, DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), const_cast<DEVMODEW *>(in), outDm, &size, c.mode));
  EXPECT_EQ(c.sizeAfter, size);
  if (!c.result) {
    EXPECT_EQ(c.error, GetLastError());
    return;
  }
  EXPECT_EQ(c.specAfter, outDm->dmSpecVersion);
  EXPECT_EQ(DRIVER_DEVMODE_VERSION, outDm->dmDriverVersion);
  EXPECT_EQ(DRIVER_EXTRA_SIZE, outDm->dmDriverExtra);
  EXPECT_TRUE(IsOurDevMode(outDm));
  LONG colorTemp = -100;
  memcpy(&colorTemp, PrivatePart(outDm) + DRIVER_PRIVATE_OFFSET(ColorTemp), 4);
  EXPECT_EQ(c.colorTempAfter, colorTemp);
  if (c.mode != CDM_DRIVER_DEFAULT) {
    EXPECT_EQ(5, outDm->dmCopies);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ConvertTest, ::testing::ValuesIn(kConvert),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConvertSizeTest, NeedsASizePointer) {
  DriverDevMode dm;
  SetDefaultDevMode(&dm, nullptr);
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(nullptr, &dm.dm, &dm.dm, nullptr, CDM_CONVERT));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
}

}  // namespace
