// CommandLineToArgvW and the runtime's __argc, __argv and __wargv: the
// command line split once, as the C runtime splits it.

#include <shellapi.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/processes.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

extern "C" {
int __argc = 0;
char **__argv = nullptr;
WCHAR **__wargv = nullptr;
}

namespace {

// Never freed: the program may keep the pointers to its end.
template <class Char>
Char **ArgumentArray(const std::vector<std::basic_string<Char>> &args) {
  auto **array = new Char *[args.size() + 1];
  for (size_t i = 0; i < args.size(); ++i) {
    array[i] = new Char[args[i].size() + 1];
    std::copy(args[i].begin(), args[i].end(), array[i]);
    array[i][args[i].size()] = 0;
  }
  array[args.size()] = nullptr;
  return array;
}

__attribute__((constructor)) void SplitProgramArguments() {
  std::vector<std::u16string> wide = quiv::SplitCommandLine(GetCommandLineW());
  std::vector<std::string> ansi;
  for (const std::u16string &arg : wide) ansi.push_back(quiv::AnsiFromUtf16(arg));
  __argc = static_cast<int>(wide.size());
  __wargv = ArgumentArray(wide);
  __argv = ArgumentArray(ansi);
}

}  // namespace

LPWSTR *WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int *pNumArgs) {
  return quiv::Guarded<LPWSTR *>(nullptr, [&]() -> LPWSTR * {
    if (!pNumArgs) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    std::vector<std::u16string> args;
    if (!lpCmdLine || !*lpCmdLine) {
      WCHAR path[MAX_PATH];
      DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
      args.emplace_back(path, n);
    } else {
      args = quiv::SplitCommandLine(lpCmdLine);
    }
    // One block: the pointers, then the strings.
    size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const std::u16string &arg : args) bytes += (arg.size() + 1) * sizeof(WCHAR);
    auto *block = static_cast<LPWSTR *>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block) return nullptr;
    auto *text = reinterpret_cast<WCHAR *>(block + args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) {
      block[i] = text;
      std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
      text[args[i].size()] = 0;
      text += args[i].size() + 1;
    }
    block[args.size()] = nullptr;
    *pNumArgs = static_cast<int>(args.size());
    return block;
  });
}
