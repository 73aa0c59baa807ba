// Windows' own DLLs, which are the platform's shared libraries here: the
// name a caller loads, the library that stands in for it, and the lookup of
// its exported functions.
#pragma once

#include <windows.h>

#include <string_view>

namespace quiv::modules {

struct SystemModule {
  const char16_t *name;  // the Windows file name, lower case
  const char *library;   // the platform library, beside libquiv_kernel.so
  // A known DLL: always the built-in, never a file of that name. Otherwise
  // a module file in the program's folder is loaded in its place.
  bool known;
};

// The row of a Windows file name (extension included), any case; null for
// a name that is not a system module.
const SystemModule *FindSystemModule(std::u16string_view fileName);

// The row's library, opened once and never closed; null when it cannot be
// opened.
void *OpenSystemLibrary(const SystemModule &row);

// The row's library is in the process already: the program or a library
// it uses links it (as a Windows program imports the DLL), or it was
// opened before.
bool SystemLibraryPresent(const SystemModule &row);

// A function the library itself exports under a plain C name; null for
// anything else (names that are not identifiers, names reserved to the
// implementation such as C++ symbols, data, symbols of other libraries).
void *SystemExport(void *library, const char *name);

}  // namespace quiv::modules
