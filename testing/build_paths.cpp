#include "build_paths.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace quiv::testing {

namespace {

std::string Under(const char *variable, const std::string &name) {
  const char *folder = getenv(variable);
  if (!folder || !*folder) throw std::runtime_error(std::string(variable) + " is not set (run the test through CTest)");
  return std::string(folder) + "/" + name;
}

}  // namespace

std::string BinPath(const std::string &fileName) { return Under("QUIV_BIN_DIR", fileName); }

std::string FixturePath(const std::string &fileName) {
  std::string path = Under("QUIV_FIXTURE_DIR", fileName);
  if (!std::filesystem::exists(path)) throw std::runtime_error("fixture not built: " + path);
  return path;
}

std::string SourcePath(const std::string &relative) { return Under("QUIV_SOURCE_DIR", relative); }

}  // namespace quiv::testing
