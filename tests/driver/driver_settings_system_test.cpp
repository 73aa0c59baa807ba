// The sample printer in a fresh machine, set up through the spooler with
// the real proppages.dll and tl460set.exe, and an application asking for
// its settings and capabilities as a previewer or an agent does: through
// the narrow DocumentProperties and DeviceCapabilities of the spooler,
// which load proppages.dll.
#include <windows.h>
#include <winddiui.h>
#include <wingdi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using quiv::OsKind;
using quiv::testing::BinPath;
using quiv::testing::TestMachine;

const char kPrinter[] = "Tintline 460";
// The command block: 4 bytes behind the public part, the narrow one here.
const size_t kBlock = sizeof(DEVMODEA) + 4;
// ColorTemp in the private part (800 in the wide DEVMODE).
const size_t kColorTemp = sizeof(DEVMODEA) + (800 - 220);

struct SystemCase {
  const char *name;
  OsKind os;
  const char *driverFolder;
};

const SystemCase kSystems[] = {
    {"Win2000", OsKind::Win2000, "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3"},
    {"Nt4", OsKind::Nt4, "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2"},
};

void Copy(const TestMachine &machine, const std::string &host, const std::string &windowsPath) {
  fs::path target = machine.HostPath(windowsPath);
  fs::create_directories(target.parent_path());
  fs::copy_file(host, target, fs::copy_options::overwrite_existing);
}

class DriverSettingsTest : public ::testing::TestWithParam<SystemCase> {
 protected:
  DriverSettingsTest() : machine_(Options()) {}
  static TestMachine::Options Options() {
    TestMachine::Options options;
    options.os = GetParam().os;
    return options;
  }

  // Installs the sample printer as an installer would: the driver's files
  // copied into the driver folder, then the printer, whose set-up runs the
  // driver's printer event and the model's installer program.
  void SetUp() override {
    Copy(machine_, QUIV_MODELS_DIR "/tintline460.dat", "C:\\Setup\\tintline460.dat");
    Copy(machine_, QUIV_MODELS_DIR "/tl460ru.dll", "C:\\Setup\\tl460ru.dll");
    Copy(machine_, BinPath("proppages.dll"), "C:\\Setup\\proppages.dll");
    // The installer program as a setup leaves it in the driver folder.
    Copy(machine_, BinPath("tl460set.exe"), std::string(GetParam().driverFolder) + "\\tl460set.exe");
    DRIVER_INFO_3A driver = {};
    driver.pName = const_cast<LPSTR>(kPrinter);
    driver.pDriverPath = const_cast<LPSTR>("drawrec.dll");
    driver.pDataFile = const_cast<LPSTR>("C:\\Setup\\tintline460.dat");
    driver.pConfigFile = const_cast<LPSTR>("C:\\Setup\\proppages.dll");
    driver.pDependentFiles = const_cast<LPSTR>("C:\\Setup\\tl460ru.dll\0tl460set.exe\0");
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) << GetLastError();
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<LPSTR>(kPrinter);
    info.pDriverName = const_cast<LPSTR>(kPrinter);
    info.pPortName = const_cast<LPSTR>("LPT1:");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, added) << GetLastError();
    ClosePrinter(added);
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  std::string PrinterString(const char *name) {
    char value[260] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataA(printer_, name, &type, reinterpret_cast<BYTE *>(value), sizeof(value) - 1, &needed) != ERROR_SUCCESS)
      return "<none>";
    return value;
  }

  TestMachine machine_;
  HANDLE printer_ = nullptr;
};

TEST_P(DriverSettingsTest, SettingUpThePrinterPreparesTheCommandBlockAndRunsTheInstaller) {
  DWORD offset = 0, type = 0, needed = 0;
  ASSERT_EQ(DWORD{ERROR_SUCCESS},
            GetPrinterDataA(printer_, "CmdBufOffset", &type, reinterpret_cast<BYTE *>(&offset), 4, &needed));
  EXPECT_EQ(4u, offset);
  // NT 4.0: the driver names the spooler-side DLL; on Windows 2000 the
  // model's installer does.
  EXPECT_EQ("spoolside.dll", PrinterString("SPLUserModePrinterDriver"));
  const std::string folder = GetParam().driverFolder;
  std::string log = machine_.ReadFile("C:\\WINNT\\TEMP\\tl460set.log");
  EXPECT_NE(std::string::npos,
            log.find("\"" + folder + "\\tl460set.exe\" \"" + folder + "\\tintline460.dat\" \"Tintline 460\"\r\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("set up Tintline 460")) << log;
}

TEST_P(DriverSettingsTest, NarrowDocumentPropertiesThroughTheDriver) {
  // Size query: the driver's 1932 bytes less the 64 of the wide names.
  LONG size = DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(kPrinter), nullptr, nullptr, 0);
  ASSERT_EQ(1868, size);

  // The printer's default settings: A4 for the machine's country (7).
  std::vector<BYTE> buffer(size, 0);
  DEVMODEA *dm = reinterpret_cast<DEVMODEA *>(buffer.data());
  ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(kPrinter), dm, nullptr, DM_OUT_BUFFER));
  EXPECT_STREQ(kPrinter, reinterpret_cast<char *>(dm->dmDeviceName));
  EXPECT_EQ(sizeof(DEVMODEA), dm->dmSize);
  EXPECT_EQ(1712, dm->dmDriverExtra);
  EXPECT_EQ(0x401D, dm->dmDriverVersion);
  EXPECT_EQ(DMPAPER_A4, dm->dmPaperSize);
  EXPECT_EQ(DMRES_MEDIUM, dm->dmPrintQuality);
  DWORD tag = 0;
  memcpy(&tag, &buffer[kBlock], 4);
  EXPECT_EQ(0xBADACC01u, tag);

  // A command in the block: SET ColorTemp 9 is stored as 4, status 5; the
  // public fields the application changed are merged as they stand.
  dm->dmCopies = 3;
  buffer[kBlock + 4] = 2;  // CMDBUF_SET
  DWORD item = 1024;
  LONG value = 9;
  memcpy(&buffer[kBlock + 8], &item, 4);
  memcpy(&buffer[kBlock + 12], &value, 4);
  std::vector<BYTE> out(size, 0);
  DEVMODEA *result = reinterpret_cast<DEVMODEA *>(out.data());
  ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(kPrinter), result, dm, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(5, out[kBlock + 5]);
  LONG answer = 0, colorTemp = 0;
  memcpy(&answer, &out[kBlock + 12], 4);
  memcpy(&colorTemp, &out[kColorTemp], 4);
  EXPECT_EQ(4, answer);
  EXPECT_EQ(4, colorTemp);
  EXPECT_EQ(3, result->dmCopies);

  // With the command back to 0 the same DEVMODE is merged: the settings
  // stay, the copies are clamped by the model.
  out[kBlock + 4] = 0;
  result->dmCopies = 500;
  ASSERT_EQ(IDOK,
            DocumentPropertiesA(nullptr, printer_, const_cast<LPSTR>(kPrinter), result, result, DM_IN_BUFFER | DM_OUT_BUFFER));
  memcpy(&colorTemp, &out[kColorTemp], 4);
  EXPECT_EQ(4, colorTemp);
  EXPECT_EQ(99, result->dmCopies);
}

TEST_P(DriverSettingsTest, DeviceCapabilitiesThroughTheDriver) {
  int papers = DeviceCapabilitiesA(kPrinter, "LPT1:", DC_PAPERS, nullptr, nullptr);
  ASSERT_GT(papers, 4);
  std::vector<WORD> numbers(papers);
  ASSERT_EQ(papers, DeviceCapabilitiesA(kPrinter, "LPT1:", DC_PAPERS, reinterpret_cast<LPSTR>(numbers.data()), nullptr));
  std::vector<char> names(papers * 64);
  ASSERT_EQ(papers, DeviceCapabilitiesA(kPrinter, "LPT1:", DC_PAPERNAMES, names.data(), nullptr));
  std::vector<POINT> sizes(papers);
  ASSERT_EQ(papers, DeviceCapabilitiesA(kPrinter, "LPT1:", DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr));
  // The lists run in parallel: A4 with its name from the model's Russian
  // strings (code page 1251) and its size.
  int a4 = -1;
  for (int i = 0; i < papers; ++i)
    if (numbers[i] == DMPAPER_A4) a4 = i;
  ASSERT_GE(a4, 0);
  EXPECT_EQ("A4 (210 x 297 \xEC\xEC) ", std::string(&names[a4 * 64]));
  EXPECT_EQ(2100, sizes[a4].x);
  EXPECT_EQ(2970, sizes[a4].y);
  EXPECT_EQ(99, DeviceCapabilitiesA(kPrinter, "LPT1:", DC_COPIES, nullptr, nullptr));
  EXPECT_EQ(1932, DeviceCapabilitiesW(u"Tintline 460", nullptr, DC_SIZE, nullptr, nullptr) +
                      DeviceCapabilitiesW(u"Tintline 460", nullptr, DC_EXTRA, nullptr, nullptr));
}

TEST_P(DriverSettingsTest, TheDllsExportsAndItsCallsBackIntoTheSpooler) {
  std::string path = std::string(GetParam().driverFolder) + "\\proppages.dll";
  HMODULE dll = LoadLibraryA(path.c_str());
  ASSERT_NE(nullptr, dll) << GetLastError();
  for (const char *name : {"DevQueryPrint", "DevQueryPrintEx", "DrvAdvancedDocumentProperties", "DrvConvertDevMode",
                           "DrvDeviceCapabilities", "DrvDocumentEvent", "DrvDocumentProperties", "DrvDocumentPropertySheets",
                           "DrvPrinterEvent", "DrvUpgradePrinter", "PrinterProperties"})
    EXPECT_NE(nullptr, GetProcAddress(dll, name)) << name;
  // DevQueryPrint asks the spooler, which asks the DLL's DevQueryPrintEx.
  auto query = reinterpret_cast<PFN_DevQueryPrint>(GetProcAddress(dll, "DevQueryPrint"));
  DWORD resource = 7;
  EXPECT_TRUE(query(printer_, nullptr, &resource));
  EXPECT_EQ(0u, resource);
  auto properties = reinterpret_cast<PFN_PrinterProperties>(GetProcAddress(dll, "PrinterProperties"));
  SetLastError(0);
  EXPECT_FALSE(properties(nullptr, printer_));
  EXPECT_EQ(DWORD{ERROR_NOT_SUPPORTED}, GetLastError());
  FreeLibrary(dll);
}

INSTANTIATE_TEST_SUITE_P(Systems, DriverSettingsTest, ::testing::ValuesIn(kSystems),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
