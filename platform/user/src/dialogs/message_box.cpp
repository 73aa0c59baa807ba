// MessageBox(Ex): nobody sits at the screen, so the box is written to the
// journal and answered by the UI hook, or takes its default button.

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/windows.h"

namespace quiv::user {

// The buttons of each MB_ type, left to right.
std::vector<int> MessageBoxButtons(UINT type) {
  std::vector<int> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = {IDOK, IDCANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {IDABORT, IDRETRY, IDIGNORE};
      break;
    case MB_YESNOCANCEL:
      buttons = {IDYES, IDNO, IDCANCEL};
      break;
    case MB_YESNO:
      buttons = {IDYES, IDNO};
      break;
    case MB_RETRYCANCEL:
      buttons = {IDRETRY, IDCANCEL};
      break;
    case MB_CANCELTRYCONTINUE:
      buttons = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
      break;
    // MB_OK lands here with any type value not listed above, so the list is never empty and index
    // 0 is valid for the caller.
    default:
      buttons = {IDOK};
      break;
  }
  // Help goes last so the indexes of the other buttons stay put: MB_YESNO with MB_HELP gives yes,
  // no, help, and MB_DEFBUTTON3 then picks Help.
  if (type & MB_HELP) buttons.push_back(IDHELP);
  return buttons;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

namespace {

const char *ButtonName(int id) {
  switch (id) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDABORT:
      return "abort";
    case IDRETRY:
      return "retry";
    case IDIGNORE:
      return "ignore";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    case IDTRYAGAIN:
      return "tryagain";
    case IDCONTINUE:
      return "continue";
    case IDHELP:
      return "help";
    default:
      return "?";
  }
}

const char *IconName(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return "error";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONEXCLAMATION:
      return "warning";
    case MB_ICONASTERISK:
      return "information";
    default:
      return "none";
  }
}

// Runs the box for both the ANSI and wide entry points and returns the chosen button's id. A null
// owner is accepted; a non-null one that is not a window returns 0 before the hook is asked or the
// journal written.
int Box(HWND owner, std::u16string text, const std::u16string *caption, UINT type) {
  if (owner && !IsWindow(owner)) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  std::vector<int> buttons = MessageBoxButtons(type);
  // MB_DEFBUTTONn beyond the last button falls back to the first.
  size_t defaultIndex = (type & MB_DEFMASK) >> 8;
  // MB_DEFBUTTON2 is 0x100, so the shift gives index 1: Cancel in an OK/Cancel box, but out of
  // range for a lone OK, which goes back to 0.
  if (defaultIndex >= buttons.size()) defaultIndex = 0;
  int answer = buttons[defaultIndex];
  // Only a null caption becomes "Error"; an empty one stays empty, which is why the caption comes
  // as a pointer.
  std::u16string title = caption ? *caption : u"Error";

  if (const UiHook *hook = CurrentUiHook(); hook && hook->messageBox) {
    int given = hook->messageBox(owner, text, title, type);
    // Only an answer the box offers counts; IDCANCEL is Esc, allowed where
    // the box has a Cancel button or is a lone OK.
    bool offered = std::find(buttons.begin(), buttons.end(), given) != buttons.end();
    if (given == IDCANCEL && buttons.size() == 1 && buttons[0] == IDOK) offered = true;
    // A hook answer of 0, or a button the box lacks such as IDYES for OK/Cancel, leaves the
    // default in place.
    if (given && offered) answer = given;
  }

  std::string names = "[";
  for (int id : buttons) {
    // The string starts as "[", so a size above 1 means a name is already in it. MB_YESNO ends up
    // as ["yes","no"].
    if (names.size() > 1) names += ',';
    names += std::string("\"") + ButtonName(id) + "\"";
  }
  names += ']';
  JsonLine line;
  line.Add("event", "messagebox").Add("caption", title).Add("text", text).AddRaw("buttons", names);
  line.Add("icon", IconName(type)).Add("default", ButtonName(buttons[defaultIndex])).Add("answer", ButtonName(answer));
  WriteJournal(std::move(line));
  return answer;
}

}  // namespace

int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  std::u16string c(WideArg(caption));
  // The test is on the raw argument because the converted string can't tell null from empty.
  return Box(owner, std::u16string(WideArg(text)), caption ? &c : nullptr, type);
}

int WINAPI MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD) {
  std::u16string c = WideFromAnsiArg(caption);
  return Box(owner, WideFromAnsiArg(text), caption ? &c : nullptr, type);
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxExA(owner, text, caption, type, 0);
}

BOOL WINAPI MessageBeep(UINT type) {
  JsonLine line;
  line.Add("event", "beep").Add("type", (long long)type);
  WriteJournal(std::move(line));
  return TRUE;
}

BOOL WINAPI FlashWindow(HWND hwnd, BOOL invert) {
  if (!IsWindow(hwnd)) return FALSE;
  JsonLine line;
  char handle[16];
  // The cast keeps the low 32 bits, so at most "0x", eight digits and the terminator, 11
  // characters, go into the buffer.
  snprintf(handle, sizeof handle, "0x%x", unsigned(reinterpret_cast<uintptr_t>(hwnd)));
  // A BOOL may hold any nonzero value, so it is logged as exactly 0 or 1.
  line.Add("event", "flash").Add("hwnd", handle).Add("invert", (long long)(invert ? 1 : 0));
  WriteJournal(std::move(line));
  return TRUE;
}
