// The test fixture of the graphics driver's tests: a printer whose
// spooler-side DLL (splfake.dll) logs the size of every write and passes
// the bytes on to the job's output file, and the driver enabled for it
// through the graphics engine's host.
#pragma once

#include <windows.h>
#include <wingdi.h>
#include <winddi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device_block.h"
#include "draw_records.h"
#include "driver_devmode.h"
#include "graphics_device.h"
#include "module_fixtures.h"
#include "printer_setup.h"
#include "record_dump.h"
#include "test_machine.h"

namespace drawrec_test {

using namespace drawrec;
using quiv::testing::GraphicsDevice;
using quiv::testing::TestMachine;

inline const char16_t kDriverPath[] = u"C:\\Drivers\\drawrec.dll";
inline const char kOutput[] = "C:\\Output\\job.bin";

inline DriverDevMode PageDevMode(WORD dpi) {
  DriverDevMode dm = {};
  dm.dm.dmSize = sizeof(DEVMODEW);
  dm.dm.dmDriverExtra = DRIVER_EXTRA_SIZE;
  dm.PrintableWidthMm = 203;
  dm.PrintableHeightMm = 271;
  dm.PrintableWidth = WORD(8 * dpi);
  dm.PrintableHeight = WORD(10.667 * dpi);
  dm.PrintableLeft = WORD(dpi / 4);
  dm.PrintableTop = WORD(dpi / 6);
  dm.PhysicalWidth = WORD(8.5 * dpi);
  dm.PhysicalHeight = WORD(11 * dpi);
  dm.HorzRes = dpi;
  dm.VertRes = dpi;
  return dm;
}

inline uint32_t Word(const std::string &bytes, size_t at) {
  uint32_t word = 0;
  memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

class DrawrecTest : public ::testing::Test {
 protected:
  TestMachine machine_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<GraphicsDevice> device_;
  DriverDevMode devmode_ = PageDevMode(300);

  void SetUp() override {
    quiv::testing::InstallProgram(machine_, "drawrec.dll", "C:\\Drivers\\drawrec.dll");
    const std::string spoolerSide = SpoolerSide();
    quiv::testing::PrinterSetup setup;
    setup.port = u"FILE:";
    // No printer interface: the spooler-side DLL stands in as the
    // configuration file, which has no document events.
    setup.configFile = std::u16string(spoolerSide.begin(), spoolerSide.end());
    ASSERT_EQ(DWORD{ERROR_SUCCESS}, quiv::testing::InstallPrinter(setup));
    WCHAR folder[MAX_PATH];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
    std::string driverFolder;
    for (const WCHAR *p = folder; *p; ++p) driverFolder += char(*p);
    quiv::testing::InstallFixture(machine_, spoolerSide, driverFolder + "\\3\\" + spoolerSide);
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &printer_, &admin));
    const std::u16string dll(spoolerSide.begin(), spoolerSide.end());
    ASSERT_EQ(DWORD{ERROR_SUCCESS},
              SetPrinterDataW(printer_, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t *>(dll.c_str())), DWORD((dll.size() + 1) * 2)));
    machine_.WriteFile("C:\\Output\\placeholder", "");
    driverFolder_ = driverFolder + "\\3";
    if (!DirectDevice()) return;
    DOC_INFO_1A info = {const_cast<LPSTR>("Drawing"), const_cast<LPSTR>(kOutput), const_cast<LPSTR>("NT EMF 1.008")};
    ASSERT_NE(0u, StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
    device_ = std::make_unique<GraphicsDevice>(kDriverPath);
    ASSERT_TRUE(device_->Loaded()) << device_->LoadError();
    ASSERT_TRUE(device_->Enable(&devmode_.dm, printer_));
    ASSERT_TRUE(device_->EnableSurface());
  }

  void TearDown() override {
    device_.reset();
    if (printer_) ClosePrinter(printer_);
  }

  // The spooler-side DLL the printer's jobs go through.
  virtual std::string SpoolerSide() const { return "splfake.dll"; }
  // Whether the test drives the driver directly (a job on printer_ and the
  // driver enabled for it as device_), rather than through printer DCs.
  virtual bool DirectDevice() const { return true; }
  std::string driverFolder_;

  DeviceBlock *Block() const { return ValidBlock(device_->Block()); }

  // The sizes of the writes the spooler-side DLL got, in order.
  std::vector<DWORD> Writes() {
    char log[2048] = {};
    DWORD type = 0, needed = 0;
    GetPrinterDataA(printer_, const_cast<LPSTR>("SplLog"), &type, reinterpret_cast<LPBYTE>(log), sizeof log - 1, &needed);
    std::vector<DWORD> sizes;
    std::istringstream in(log);
    for (std::string entry; std::getline(in, entry, '|');)
      if (entry.rfind("Write ", 0) == 0) sizes.push_back(DWORD(std::stoul(entry.substr(6))));
    return sizes;
  }
  // The bytes of the job, once the document has ended (without the mark
  // the spooler-side DLL adds at its end).
  std::string Output() {
    device_.reset();
    EXPECT_TRUE(EndDocPrinter(printer_));
    std::string bytes = machine_.ReadFile(kOutput);
    const std::string end = "<end>";
    if (bytes.size() >= end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0)
      bytes.resize(bytes.size() - end.size());
    return bytes;
  }
};

// Records of a captured stream.
using recdump::Record;
using recdump::SplitRecords;

}  // namespace drawrec_test
