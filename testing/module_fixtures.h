// Built test fixtures (modules and programs that tests load) and placing
// them inside a machine root.
#pragma once

#include <string>

#include "test_machine.h"

namespace quiv::testing {

// Host path of a built fixture: QUIV_FIXTURE_DIR (set for tests run by
// CTest), else the fixtures folder beside the test program's folder.
std::string FixturePath(const std::string &fileName);

// Puts a fixture at a Windows path of the machine ("C:\WINNT\x.dll"),
// creating the folders: a symbolic link, or a copy where the test needs a
// file of its own (two links to one file load as one module).
enum class Placement { Link, Copy };
void InstallFixture(const TestMachine &machine, const std::string &fileName, const std::string &windowsPath,
                    Placement placement = Placement::Link);

}  // namespace quiv::testing
