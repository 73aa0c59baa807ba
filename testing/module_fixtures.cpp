#include "module_fixtures.h"

#include <filesystem>

namespace quiv::testing {

void InstallFixture(const TestMachine &machine, const std::string &fileName, const std::string &windowsPath,
                    Placement placement) {
  std::filesystem::path target = machine.HostPath(windowsPath);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::remove(target);
  if (placement == Placement::Link)
    std::filesystem::create_symlink(FixturePath(fileName), target);
  else
    std::filesystem::copy_file(FixturePath(fileName), target);
}

void InstallProgram(const TestMachine &machine, const std::string &fileName, const std::string &windowsPath) {
  std::filesystem::path target = machine.HostPath(windowsPath);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::remove(target);
  std::filesystem::create_symlink(BinPath(fileName), target);
}

}  // namespace quiv::testing
