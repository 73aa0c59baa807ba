// What the quivctl tests share: a machine root, and quivctl run in it from
// a Linux shell as a user runs it.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "build_paths.h"
#include "test_machine.h"

namespace quivctl_test {

// Runs a shell command line: its standard output, and in *code its exit
// code (-1 when it did not exit).
inline std::string Shell(const std::string &command, int *code) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int status = pclose(p);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class QuivctlTest : public ::testing::Test {
 protected:
  // The shell command line of quivctl with these arguments (a piece of
  // shell text) in this test's machine.
  std::string QuivctlLine(const std::string &arguments) const {
    return "QUIV_ROOT='" + machine_.Root() + "' '" + quiv::testing::BinPath("quivctl") + "' " + arguments;
  }
  std::string Quivctl(const std::string &arguments, int *code) const { return Shell(QuivctlLine(arguments), code); }

  quiv::testing::TestMachine machine_;
};

}  // namespace quivctl_test
