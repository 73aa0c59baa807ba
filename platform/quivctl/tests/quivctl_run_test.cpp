// quivctl run (a program of the machine started from a Linux shell), the
// machine settings it refuses, and printer add with a bad data file.

#include <fstream>
#include <string>

#include "child_programs.h"
#include "quivctl_fixture.h"

using quiv::testing::InstallProgram;
using quivctl_test::QuivctlTest;
using quivctl_test::Shell;

namespace {

TEST_F(QuivctlTest, RunStartsWaitsAndReturnsTheExitCode) {
  InstallProgram(machine_, "quivkid.exe", "C:\\Program Files\\Kid\\quivkid.exe");
  const std::string run = QuivctlLine("run ");
  int code = -1;
  // Arguments are quoted as Windows quotes them; the program is found as
  // CreateProcess finds it.
  EXPECT_EQ(Shell(run + "'C:\\Program Files\\Kid\\quivkid.exe' cmdline 'a b' 'c\\' 'say \"hi\"'", &code),
            "\"C:\\Program Files\\Kid\\quivkid.exe\" cmdline \"a b\" c\\ \"say \\\"hi\\\"\"");
  EXPECT_EQ(code, 0);
  Shell(run + "'c:\\program files\\kid\\QUIVKID' exit 42", &code);
  EXPECT_EQ(code, 42);
  EXPECT_EQ(Shell("echo piped | " + run + "'C:\\Program Files\\Kid\\quivkid.exe' echo", &code), "piped\n");
  Shell(run + "nothere 2>/dev/null", &code);
  EXPECT_EQ(code, 127);
}

TEST_F(QuivctlTest, MachineSettingsOutsideTheirRangeAreRefused) {
  int code = -1;
  Quivctl("init '" + machine_.Root() + "/new' --codepage 932 2>&1", &code);
  EXPECT_EQ(code, 1);
  std::ofstream(machine_.Root() + "/machine.ini", std::ios::app) << "timescale=inf\n";
  std::string out = Quivctl("info 2>&1", &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("quivctl info: timescale: \"inf\" is not"), std::string::npos) << out;
}

TEST_F(QuivctlTest, PrinterAddRefusesADataFileThatDoesNotOpen) {
  struct Case {
    const char *what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not model data", std::string(4096, '\x5a')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = machine_.Root() + "/bad.dat";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    int code = -1;
    std::string out = Quivctl("printer add --name Bad --driver Bad --port LPT1: --datafile '" + file + "' 2>&1", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("does not open as model data"), std::string::npos) << out;
    EXPECT_EQ(Quivctl("printer list", &code), "");
  }
}

}  // namespace
