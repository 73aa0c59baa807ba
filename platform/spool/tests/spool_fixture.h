// Machines with printers for the spooler's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "printer_setup.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/port_session.h"
#include "test_machine.h"

namespace spool_fixture {

using quiv::testing::PrinterSetup;
using quiv::testing::TestMachine;

inline TestMachine::Options On(quiv::OsKind os) {
  TestMachine::Options options;
  options.os = os;
  return options;
}

// Turns the machine's administrator setting on or off for this process.
inline void SetAdmin(bool admin) {
  TestMachine::Options options = TestMachine::Current().Settings();
  options.admin = admin;
  TestMachine::Current().Reconfigure(options);
}

// The bytes of a host file; empty when there is none.
inline std::string HostFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a device port (LPT1:, COM2:) has received on this machine.
inline std::string PortCapture(const char16_t *port = u"LPT1:") { return HostFileText(quiv::spool::PortCapturePath(port)); }

class SpoolTest : public ::testing::Test {
 protected:
  explicit SpoolTest(quiv::OsKind os = quiv::OsKind::Win2000) : machine_(On(os)) {}

  // The standard printer with its data file copied from C:\Setup.
  void Install(const PrinterSetup &setup = Standard()) { ASSERT_EQ(DWORD{ERROR_SUCCESS}, InstallPrinter(setup)); }
  static PrinterSetup Standard() {
    PrinterSetup s;
    s.dataFile = u"C:\\Setup\\tintline460.dat";
    return s;
  }
  void SetUp() override { machine_.WriteFile("C:\\Setup\\tintline460.dat", "model data"); }

  HANDLE Open(const char16_t *name, ACCESS_MASK access = 0) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &h, access ? &defaults : nullptr)) << GetLastError();
    return h;
  }

  // A two-call query: the size, then the data.
  template <class Call>
  std::vector<BYTE> Query(Call call) {
    DWORD needed = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
    std::vector<BYTE> buffer(needed + 8);
    DWORD again = 0;
    EXPECT_TRUE(call(buffer.data(), needed, &again)) << GetLastError();
    EXPECT_EQ(needed, again);
    return buffer;
  }

  TestMachine machine_;
};

}  // namespace spool_fixture
