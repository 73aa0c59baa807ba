// The UI script's rules for the shell ("tray", "drop" and "shell"), read
// from QUIV_UI_SCRIPT beside the window manager's own rules.
#pragma once

#include <windows.h>

#include <string>

#include "quiv/user/shell.h"

namespace quiv::user {

// A tray icon was added or changed: the rules that match it run their
// clicks.
void RunTrayRules(const TrayIcon &icon);
// A window began to accept files: the rules that match it drop theirs.
void RunDropRules(HWND window);
// The script's answer for a document's verb, 0 when no rule gives one.
int ScriptShellAnswer(std::u16string_view verb, std::u16string_view file);

}  // namespace quiv::user
