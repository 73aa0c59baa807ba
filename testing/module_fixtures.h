// Placing built test fixtures (modules and programs that tests load) and
// built programs inside a machine root.
#pragma once

#include <string>

#include "build_paths.h"
#include "test_machine.h"

namespace quiv::testing {

// Puts a fixture at a Windows path of the machine ("C:\WINNT\x.dll"),
// creating the folders: a symbolic link, or a copy where the test needs a
// file of its own (two links to one file load as one module).
enum class Placement { Link, Copy };
void InstallFixture(const TestMachine &machine, const std::string &fileName, const std::string &windowsPath,
                    Placement placement = Placement::Link);

// Links a built program or DLL (BinPath) to a Windows path of the machine,
// creating the folders.
void InstallProgram(const TestMachine &machine, const std::string &fileName, const std::string &windowsPath);

}  // namespace quiv::testing
