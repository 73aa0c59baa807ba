// The UI journal: what a user would see or hear, one JSON object per line
// in QUIV_UI_JOURNAL (default run/ui-journal.jsonl of the machine). In unit
// tests an in-process hook sees the same lines and gives the answers a
// user would.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quiv/kernel/export.h"

namespace quiv::user {

class JsonValue;

// A JSON object built field by field.
class QUIV_INTERNAL JsonLine {
 public:
  JsonLine &Add(const char *key, std::u16string_view text);
  JsonLine &Add(const char *key, std::string_view utf8);
  JsonLine &Add(const char *key, const char *utf8) { return Add(key, std::string_view(utf8)); }
  JsonLine &Add(const char *key, long long number);
  JsonLine &AddRaw(const char *key, const std::string &json);  // an array or object already written
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  void Key(const char *key);
  std::string body_;
};
QUIV_INTERNAL std::string JsonString(std::u16string_view text);

// Appends a line (with "pid" added) to the journal and shows it to the hook.
QUIV_INTERNAL void WriteJournal(JsonLine line);

// A top-level window or dialog shown, changed or destroyed: its class,
// caption, template id and controls.
QUIV_INTERNAL void JournalWindowEvent(HWND hwnd, const char *event);
// The same fields for a window, as an object.
QUIV_INTERNAL JsonLine DescribeWindow(HWND hwnd);

// What unit tests put in place of a user.
struct UiHook {
  // A message box about to show: the answer (an ID* value), or 0 for the default.
  std::function<int(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type)> messageBox;
  // A modal dialog has been shown and waits for its user: the hook acts on
  // it (clicks, typing, EndDialog) before the dialog's loop runs.
  std::function<void(HWND dialog)> dialog;
  // A popup menu about to open (TrackPopupMenu): the command to choose,
  // found anywhere in it or its submenus, or 0 to close it unchosen; no
  // answer leaves the menu open to the keys and the mouse.
  std::function<std::optional<UINT>(HMENU menu, HWND owner)> menu;
  // A top-level window has been shown (modal or not).
  std::function<void(HWND window)> shown;
  // Every journal line.
  std::function<void(const std::string &line)> journal;
};
QUIV_INTERNAL void SetUiHook(const UiHook *hook);
// The in-process hook if one is set, else the process's UI script (see
// script.cpp), else null.
QUIV_INTERNAL const UiHook *CurrentUiHook();
// The hook that QUIV_UI_SCRIPT's rules give (null without a script), and
// the time (machine ms) the script gives a modal dialog nobody answers.
QUIV_INTERNAL const UiHook *ScriptHook();
QUIV_INTERNAL std::optional<DWORD> ScriptAnswerTimeout();
// How long a modal dialog or a menu waits for an answer that never comes:
// machine milliseconds from the script, else QUIV_UI_TIMEOUT, else 2000.
QUIV_INTERNAL DWORD AnswerTimeout();

// What UI script rules match with: a text pattern in which '*' stands for
// any run of characters, and the "process" a rule names (this program's
// file name, whatever its case; a rule that names none matches every
// process).
QUIV_INTERNAL bool MatchesPattern(std::u16string_view pattern, std::u16string_view text);
QUIV_INTERNAL bool ScriptProcessMatches(const JsonValue *match);

// The journal file of the machine (QUIV_UI_JOURNAL or run/ui-journal.jsonl).
QUIV_INTERNAL std::string JournalPath();

}  // namespace quiv::user
