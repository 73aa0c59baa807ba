// A program of the class library started on its own and driven by a UI
// script: its dialog's data typed in, an item of its tree chosen, a tray
// icon's double click reaching
// the dialog, a worker thread posting back, and the save dialog with its
// overwrite question answered.
#include <afxwin.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "afx_test_support.h"
#include "module_fixtures.h"
#include "test_machine.h"

namespace {

#ifdef _UNICODE
const char kProgram[] = "afxdemou.exe";
#else
const char kProgram[] = "afxdemo.exe";
#endif

class AFX_SUITE(DemoProgramTest) : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("QUIV_UI_SCRIPT"); }
  std::string Read(const std::string &hostPath) {
    std::ifstream in(hostPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  quiv::testing::TestMachine machine_;
};

TEST_F(AFX_SUITE(DemoProgramTest), AScriptDrivesTheDialogTheTrayIconAndTheSaveDialog) {
  quiv::testing::InstallProgram(machine_, kProgram, std::string("C:\\apps\\") + kProgram);
  CreateDirectoryA("C:\\out", NULL);
  std::ofstream(machine_.HostPath("C:\\out\\report.txt")) << "old";
  std::string script = machine_.Root() + "/script.json";
  std::ofstream(script) << R"({"rules": [
    {"window": {"caption": "Demo"},
     "do": [{"set_text": 1001, "text": "5"}, {"set_text": 1002, "text": "Home"}, {"select": 1006, "item": "Black"}, {"click": "Start"}]},
    {"tray": {"tip": "Demo*"}, "do": [{"click": "double"}]},
    {"window": {"caption": "Export the report"},
     "do": [{"set_text": 1152, "text": "report"}, {"click": "Save"}]},
    {"message_box": {"text": "*already exists*"}, "answer": "yes"}]})";
  setenv("QUIV_UI_SCRIPT", script.c_str(), 1);

  std::string commandLine = std::string("C:\\apps\\") + kProgram;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string journal = Read(machine_.Root() + "/run/ui-journal.jsonl");
  EXPECT_EQ(0u, code) << journal;

  // The file was replaced with the dialog's data, the worker's answer and
  // the click that started it.
  EXPECT_EQ("copies=5 name=Home worker=42 tray=double  tree=Black images=3", Read(machine_.HostPath("C:\\out\\report.txt")));
  for (const char *seen : {"\"event\":\"tray\",\"what\":\"add\"", "\"what\":\"click\",\"how\":\"double\"", "Export the report",
                           "report.txt already exists", "\"answer\":\"yes\"", "\"event\":\"tray\",\"what\":\"delete\""})
    EXPECT_NE(std::string::npos, journal.find(seen)) << seen << "\n" << journal;
}

}  // namespace
