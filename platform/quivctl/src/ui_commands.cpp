// quivctl ui: the windows of the machine's programs as a user sees them.
//   quivctl ui render WINDOW FILE.png   writes the window's picture
// WINDOW is its caption, class=NAME for its class, or its handle (0x...).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "commands.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/render.h"

namespace quivctl {
namespace {

int Ui(const Arguments &args);

const Command kUi = {"ui",
                     "  quivctl ui render WINDOW FILE.png  (WINDOW: its caption, class=NAME, or its handle 0x...;\n"
                     "                                      the window's program draws it, as a user would see it)\n",
                     Ui};
CommandRegistration g_ui(kUi);

HWND FindByName(const std::string &name) {
  if (name.rfind("0x", 0) == 0) {
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(strtoull(name.c_str() + 2, nullptr, 16)));
    return IsWindow(hwnd) ? hwnd : nullptr;
  }
  if (name.rfind("class=", 0) == 0) {
    std::u16string cls = quiv::Utf16FromUtf8(name.substr(6));
    return FindWindowW(reinterpret_cast<LPCWSTR>(cls.c_str()), nullptr);
  }
  std::u16string caption = quiv::Utf16FromUtf8(name);
  return FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(caption.c_str()));
}

int Render(const Arguments &args) {
  if (args.size() != 3) return UsageError(kUi, "render takes WINDOW and FILE.png");
  HWND hwnd = FindByName(args[1]);
  if (!hwnd) {
    fprintf(stderr, "quivctl ui render: no window '%s'\n", args[1].c_str());
    return 1;
  }
  std::string name = "quivctl-" + std::to_string(GetCurrentProcessId());
  std::string picture = quiv::user::RequestRender(hwnd, name, 10000);
  if (picture.empty()) {
    fprintf(stderr, "quivctl ui render: the window's program did not draw it\n");
    return 1;
  }
  std::error_code error;
  std::filesystem::copy_file(picture, args[2], std::filesystem::copy_options::overwrite_existing, error);
  std::filesystem::remove(picture);
  if (error) {
    fprintf(stderr, "quivctl ui render: cannot write %s: %s\n", args[2].c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}

int Ui(const Arguments &args) {
  if (args.empty()) return UsageError(kUi, "a subcommand is missing");
  if (args[0] == "render") return Render(args);
  return UsageError(kUi, "unknown subcommand '" + args[0] + "'");
}

}  // namespace
}  // namespace quivctl
