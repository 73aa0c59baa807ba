// Where the build put what a test needs: the built programs and DLLs
// (QUIV_BIN_DIR), the built fixtures (QUIV_FIXTURE_DIR) and the source tree
// (QUIV_SOURCE_DIR). CTest sets the three for every test (quiv_add_test);
// a test started without one fails with an exception naming it.
#pragma once

#include <string>

namespace quiv::testing {

// Host path of a built program or DLL: BinPath("quivctl").
std::string BinPath(const std::string &fileName);
// Host path of a built fixture: FixturePath("resmod.dll"); throws when the
// fixture was not built.
std::string FixturePath(const std::string &fileName);
// Host path of a file in the source tree: SourcePath("platform/gdi/gdi32.def").
std::string SourcePath(const std::string &relative);

}  // namespace quiv::testing
