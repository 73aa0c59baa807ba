// WinHelp and ExitWindowsEx. The machine has no help viewer and is never
// shut down by a program: each call is written to the UI journal with
// what it asked for (the help file, command, topic or key, the help id
// table; the shutdown action and flags) and reported as done.

#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/windows.h"

using namespace quiv;
using namespace quiv::user;

namespace {

// A help id table (HELP_WM_HELP, HELP_CONTEXTMENU) ends with a zero pair;
// one without an end is read no further than this many pairs.
constexpr size_t kMaxHelpIds = 1024;

const char *HelpCommandName(UINT command) {
  switch (command) {
    case HELP_CONTEXT:
      return "context";
    case HELP_QUIT:
      return "quit";
    case HELP_CONTENTS:
      return "contents";
    case HELP_HELPONHELP:
      return "helponhelp";
    case HELP_SETCONTENTS:
      return "setcontents";
    case HELP_CONTEXTPOPUP:
      return "contextpopup";
    case HELP_FORCEFILE:
      return "forcefile";
    case HELP_KEY:
      return "key";
    case HELP_COMMAND:
      return "command";
    case HELP_PARTIALKEY:
      return "partialkey";
    case HELP_MULTIKEY:
      return "multikey";
    case HELP_SETWINPOS:
      return "setwinpos";
    case HELP_CONTEXTMENU:
      return "contextmenu";
    case HELP_FINDER:
      return "finder";
    case HELP_WM_HELP:
      return "wmhelp";
    case HELP_SETPOPUP_POS:
      return "setpopuppos";
    default:
      return "other";
  }
}

std::string HandleText(HWND hwnd) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", unsigned(reinterpret_cast<uintptr_t>(hwnd)));
  return text;
}

BOOL Help(HWND hwnd, std::u16string file, UINT command, ULONG_PTR data, bool unicode) {
  JsonLine line;
  line.Add("event", "help").Add("window", HandleText(hwnd)).Add("file", file).Add("command", HelpCommandName(command));
  line.Add("code", (long long)command);
  switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
    case HELP_SETCONTENTS:
      line.Add("topic", (long long)DWORD(data));
      break;
    case HELP_KEY:
    case HELP_PARTIALKEY:
    case HELP_COMMAND:
      if (data) {
        std::u16string text =
            unicode ? std::u16string(WideArg(reinterpret_cast<LPCWSTR>(data))) : WideFromAnsiArg(reinterpret_cast<LPCSTR>(data));
        line.Add(command == HELP_COMMAND ? "macro" : "key", text);
      }
      break;
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
      // Pairs of control id and topic; the window's own pair is the topic shown.
      auto *ids = reinterpret_cast<const DWORD *>(data);
      int control = hwnd ? GetDlgCtrlID(hwnd) : 0;
      std::string table = "[";
      long long topic = -1;
      for (size_t i = 0; ids && i < kMaxHelpIds && (ids[2 * i] || ids[2 * i + 1]); ++i) {
        if (table.size() > 1) table += ',';
        table += "[" + std::to_string(ids[2 * i]) + "," + std::to_string(ids[2 * i + 1]) + "]";
        if (control && ids[2 * i] == DWORD(control) && topic < 0) topic = ids[2 * i + 1];
      }
      table += "]";
      line.AddRaw("ids", table);
      if (topic >= 0) line.Add("topic", topic);
      break;
    }
    default:
      break;
  }
  WriteJournal(line);
  return TRUE;
}

const char *ExitAction(UINT flags) {
  if (flags & EWX_POWEROFF) return "poweroff";
  if (flags & EWX_REBOOT) return "reboot";
  if (flags & EWX_SHUTDOWN) return "shutdown";
  return "logoff";
}

}  // namespace

BOOL WINAPI WinHelpW(HWND hwnd, LPCWSTR file, UINT command, ULONG_PTR data) {
  return Help(hwnd, std::u16string(WideArg(file)), command, data, true);
}

BOOL WINAPI WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data) {
  return Help(hwnd, WideFromAnsiArg(file), command, data, false);
}

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason) {
  JsonLine line;
  line.Add("event", "exitwindows").Add("action", ExitAction(flags)).Add("flags", (long long)flags);
  if (flags & EWX_FORCE) line.Add("force", 1);
  if (flags & EWX_FORCEIFHUNG) line.Add("forceifhung", 1);
  line.Add("reason", (long long)reason);
  WriteJournal(line);
  return TRUE;
}
