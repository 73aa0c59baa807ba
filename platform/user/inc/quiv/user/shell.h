// The shell's part of the window manager: the notification area's icons,
// dropped files, and the answers a user gives for documents the shell is
// asked to open or print (UI scripts' "tray", "drop" and "shell" rules,
// or the in-process hook of unit tests).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::user {

// An icon of the machine's notification area (kept in run/tray/).
struct TrayIcon {
  DWORD pid = 0;
  HWND window = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: none set (NIF_MESSAGE)
  std::u16string tip;
  bool hasIcon = false;
};
QUIV_INTERNAL std::vector<TrayIcon> TrayIcons();

// What a user's mouse does to an icon: "left" (a click), "double" (a
// double click) or "right" (a right click) posted to the icon's window as
// its callback message; false when there is no such icon or action.
QUIV_INTERNAL bool ClickTrayIcon(HWND window, UINT id, std::string_view how);

// Files dropped on a window: WM_DROPFILES posted with a drop that holds
// them, at the point in client coordinates.
QUIV_INTERNAL bool DropFiles(HWND window, const std::vector<std::u16string> &files, POINT point);

// What unit tests put in place of the machine's shell user.
struct ShellHook {
  // A document (or a verb other than "open" on a program) asked of the
  // shell: the ShellExecute result (above 32 for done, an SE_ERR_* code),
  // or 0 for the script's or the default answer.
  std::function<int(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters)> execute;
};
QUIV_INTERNAL void SetShellHook(const ShellHook *hook);

}  // namespace quiv::user
