// The port-driver stand-ins placed in a test machine where the installer
// puts them: the VxDs in the system folder's VMM32 folder on Windows 9x, the
// kernel drivers in system32\drivers on NT, the string DLL Dravu00 beside
// them and in the system folder; on Windows 98 and Me also the WDM driver
// of USB printers in System32\drivers.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "test_machine.h"

namespace port_io_testing {

inline void PlaceBuilt(const quiv::testing::TestMachine &machine, const char *file, const std::string &windowsPath) {
  std::filesystem::path target = machine.HostPath(windowsPath);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(quiv::testing::BinPath(file), target, std::filesystem::copy_options::overwrite_existing);
}

inline void InstallPortDrivers(const quiv::testing::TestMachine &machine) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string sys = system;
  PlaceBuilt(machine, "Dravu00.dll", sys + "\\Dravu00.dll");
  if (machine.Settings().os == quiv::OsKind::Nt4 || machine.Settings().os == quiv::OsKind::Win2000) {
    for (const char *file : {"Dravn00.sys", "Dravp00.sys", "Dravu00.dll"}) PlaceBuilt(machine, file, sys + "\\drivers\\" + file);
  } else {
    for (const char *file : {"Dravn00.vxd", "Dravp00.vxd", "Dravl00.vxd", "Dravu00.dll"})
      PlaceBuilt(machine, file, sys + "\\VMM32\\" + file);
    if (machine.Settings().os != quiv::OsKind::Win95) {
      char windows[MAX_PATH];
      GetWindowsDirectoryA(windows, MAX_PATH);
      PlaceBuilt(machine, "Dravn00.sys", std::string(windows) + "\\System32\\drivers\\Dravn00.sys");
    }
  }
}

// A Windows 98 USB printer's drivers installed, as its device installation
// leaves them: the device node USB\<product>\<serial> names its driver key,
// which names the WDM driver. The device is there once it is plugged in.
inline void InstallUsbPrinterDriver(const std::string &product, const std::string &serial) {
  auto setText = [](const std::string &key, const char *name, const std::string &value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  };
  setText("Enum\\USB\\" + product + "\\" + serial, "Driver", "Printer\\0000");
  setText("System\\CurrentControlSet\\Services\\Class\\Printer\\0000", "NTMPDriver", "dravn00.sys");
}

inline std::string PortCapture(const quiv::testing::TestMachine &machine, const std::string &port) {
  std::ifstream in(machine.Root() + "/ports/" + port + ".prn", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace port_io_testing
