// The sample printer (Tintline 460) installed on the current machine as
// its installer leaves it: the driver's real files copied into the driver
// folder, its printer event and installer program run, the printer on a
// port. For the tests and benches that print end to end; they link
// quiv_spool.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "test_machine.h"

namespace quiv::testing {

// binDir: where the build put the programs and DLLs; modelsDir: the built
// model data and its string DLL. ERROR_SUCCESS, or the error of the step
// that failed.
inline DWORD InstallSamplePrinter(const TestMachine &machine, const std::string &binDir, const std::string &modelsDir,
                                  const char *port = "LPT1:") {
  namespace fs = std::filesystem;
  auto copy = [&](const std::string &from, const std::string &name) {
    fs::path target = machine.HostPath("C:\\Setup\\" + name);
    fs::create_directories(target.parent_path());
    fs::copy_file(from + "/" + name, target, fs::copy_options::overwrite_existing);
  };
  copy(modelsDir, "tintline460.dat");
  copy(modelsDir, "tl460ru.dll");
  for (const char *file : {"drawrec.dll", "proppages.dll", "spoolside.dll", "tl460eng.exe", "tl460set.exe"}) copy(binDir, file);
  DRIVER_INFO_3A driver = {};
  driver.pName = const_cast<LPSTR>("Tintline 460");
  driver.pDriverPath = const_cast<LPSTR>("C:\\Setup\\drawrec.dll");
  driver.pDataFile = const_cast<LPSTR>("C:\\Setup\\tintline460.dat");
  driver.pConfigFile = const_cast<LPSTR>("C:\\Setup\\proppages.dll");
  driver.pDependentFiles =
      const_cast<LPSTR>("C:\\Setup\\spoolside.dll\0C:\\Setup\\tl460eng.exe\0C:\\Setup\\tl460ru.dll\0C:\\Setup\\tl460set.exe\0");
  if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) return GetLastError();
  PRINTER_INFO_2A info = {};
  info.pPrinterName = const_cast<LPSTR>("Tintline 460");
  info.pDriverName = const_cast<LPSTR>("Tintline 460");
  info.pPortName = const_cast<LPSTR>(port);
  info.pPrintProcessor = const_cast<LPSTR>("WinPrint");
  info.pDatatype = const_cast<LPSTR>("NT EMF 1.008");
  HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!added) return GetLastError();
  ClosePrinter(added);
  return ERROR_SUCCESS;
}

}  // namespace quiv::testing
