#include "module_fixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace quiv::testing {

std::string FixturePath(const std::string &fileName) {
  std::filesystem::path folder;
  if (const char *given = getenv("QUIV_FIXTURE_DIR"); given && *given) {
    folder = given;
  } else {
    folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fixtures";
  }
  std::filesystem::path path = folder / fileName;
  if (!std::filesystem::exists(path)) throw std::runtime_error("fixture not built: " + path.string());
  return path.string();
}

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

}  // namespace quiv::testing
