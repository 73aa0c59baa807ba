// Shell_NotifyIcon: the notification area of the machine. Each icon is a
// file of its own in run/tray/ (named by its window and id) holding what
// the task bar would show; every change is written to the UI journal, and
// a UI script's tray rules click icons for the user.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/json_value.h"
#include "quiv/user/shell.h"
#include "shell_script.h"

namespace quiv::user {

namespace {

// Tray icons live as JSON files on the host, so every process of the machine sees the same set.
// Both Shell_NotifyIcon entry points boil their structure down to an IconRequest; NotifyIcon then
// reads the icon's file, applies the flagged fields, writes it back, journals the change and runs
// the script's rules. A rule may come straight back through ClickTrayIcon, which takes the
// callback message from the file, so the file has to be written before the rules run.
std::string TrayFolder() {
  std::string folder = CurrentMachine().HostPath("run/tray");
  mkdir(CurrentMachine().HostPath("run").c_str(), 0777);
  mkdir(folder.c_str(), 0777);
  return folder;
}

// Window and id together are the key, so two windows can each have an icon 3. Window 0x1002A with
// id 3 gives "/1002a-3.json".
std::string IconFile(HWND window, UINT id) {
  char name[64];
  snprintf(name, sizeof name, "/%llx-%u.json", (unsigned long long)(ULONG_PTR)window, id);
  return TrayFolder() + name;
}

std::string HandleText(const void *handle) {
  char text[32];
  snprintf(text, sizeof text, "0x%llx", (unsigned long long)(ULONG_PTR)handle);
  return text;
}

// Fails on a missing or unreadable file and then leaves the icon as it was. In a file that parses,
// an absent number counts as 0 and an absent tip as empty text.
bool ReadIcon(const std::string &path, TrayIcon *icon) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto value = JsonValue::Parse(text.str(), &error);
  if (!value || !value->IsObject()) return false;
  auto number = [&](const char *key) {
    const JsonValue *v = value->Find(key);
    return v && v->IsNumber() ? v->Integer(0, 0xFFFFFFFFLL) : 0;
  };
  icon->pid = (DWORD)number("pid");
  icon->window = (HWND)(ULONG_PTR)number("hwnd");
  icon->id = (UINT)number("id");
  icon->callbackMessage = (UINT)number("callback");
  icon->hasIcon = number("has_icon") != 0;
  const JsonValue *tip = value->Find("tip");
  icon->tip = tip && tip->IsString() ? Utf16FromUtf8(tip->String()) : u"";
  return true;
}

void WriteIcon(const TrayIcon &icon, HICON hIcon) {
  JsonLine line;
  line.Add("pid", (long long)icon.pid).Add("hwnd", (long long)(ULONG_PTR)icon.window).Add("id", (long long)icon.id);
  line.Add("callback", (long long)icon.callbackMessage).Add("has_icon", icon.hasIcon ? 1 : 0);
  line.Add("icon", HandleText(hIcon)).Add("tip", std::u16string_view(icon.tip));
  // Written whole and renamed, so a reader never sees half an icon.
  std::string path = IconFile(icon.window, icon.id);
  // The name ends in ".new", so TrayIcons, which takes only ".json" names, passes over a file
  // still being written.
  std::string temporary = path + ".new";
  {
    // The block closes the stream, and so flushes it, before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    out << line.Text() << "\n";
  }
  rename(temporary.c_str(), path.c_str());
}

void Journal(const char *what, const TrayIcon &icon, HICON hIcon) {
  JsonLine line;
  line.Add("event", "tray").Add("what", what).Add("window", HandleText(icon.window)).Add("id", (long long)icon.id);
  line.Add("callback", (long long)icon.callbackMessage).Add("icon", HandleText(hIcon));
  line.Add("tip", std::u16string_view(icon.tip));
  WriteJournal(line);
}

// What the caller gave, whatever its width: the tip is read no further
// than the structure's version allows.
struct IconRequest {
  HWND window;
  UINT id;
  // Says which of the callback, icon and tip count; NotifyIcon ignores the unflagged ones.
  UINT flags;
  UINT callbackMessage;
  HICON icon;
  std::u16string tip;
};

// The window must still exist for any message, a delete included.
BOOL NotifyIcon(DWORD message, const IconRequest &request) {
  if (request.window == nullptr || !IsWindow(request.window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  std::string path = IconFile(request.window, request.id);
  TrayIcon icon;
  bool exists = ReadIcon(path, &icon);
  HICON hIcon = nullptr;
  switch (message) {
    case NIM_ADD:
      if (exists) return Fail(ERROR_ALREADY_EXISTS);  // the task bar refuses a second icon of the id
      icon = TrayIcon();
      icon.pid = GetCurrentProcessId();
      icon.window = request.window;
      icon.id = request.id;
      break;
    case NIM_MODIFY:
    case NIM_DELETE:
      if (!exists) return Fail(ERROR_FILE_NOT_FOUND);
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  if (message == NIM_DELETE) {
    unlink(path.c_str());
    // The journal gets the last stored tip and callback message. A delete returns here, so no
    // script rule runs for it.
    Journal("delete", icon, nullptr);
    return TRUE;
  }
  // Fields without their flag keep what the file held: a modify with NIF_TIP alone changes the tip
  // and leaves the callback message.
  if (request.flags & NIF_MESSAGE) icon.callbackMessage = request.callbackMessage;
  if (request.flags & NIF_TIP) icon.tip = request.tip;
  if (request.flags & NIF_ICON) {
    hIcon = request.icon;
    icon.hasIcon = hIcon != nullptr;
  }
  WriteIcon(icon, hIcon);
  Journal(message == NIM_ADD ? "add" : "modify", icon, hIcon);
  RunTrayRules(icon);
  return TRUE;
}

template <class Data, class Convert>
BOOL NotifyIconFrom(DWORD message, const Data *data, size_t v1Size, Convert convert) {
  // cbSize tells which layout the caller filled in; a size other than these two is refused before
  // another field is read.
  if (data == nullptr || (data->cbSize != sizeof(Data) && data->cbSize != v1Size)) return Fail(ERROR_INVALID_PARAMETER);
  size_t tipChars = data->cbSize == v1Size ? 64 : 128;
  // Counting stops at the limit even without a terminator, so a full version 1 tip gives 64
  // characters and nothing past the field is read.
  size_t n = 0;
  while (n < tipChars && data->szTip[n]) ++n;
  IconRequest request{data->hWnd, data->uID, data->uFlags, data->uCallbackMessage, data->hIcon, convert(data->szTip, n)};
  return NotifyIcon(message, request);
}

}  // namespace

// Lists icons in the order readdir gives them, which is not sorted. A file that vanishes or fails
// to parse in between is left out.
std::vector<TrayIcon> TrayIcons() {
  std::vector<TrayIcon> icons;
  std::string folder = TrayFolder();
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return icons;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    TrayIcon icon;
    if (ReadIcon(folder + "/" + name, &icon)) icons.push_back(icon);
  }
  closedir(dir);
  return icons;
}

// Returns false, with nothing journalled or posted, for an unknown icon, an icon without a
// callback message or an unknown kind of click.
bool ClickTrayIcon(HWND window, UINT id, std::string_view how) {
  TrayIcon icon;
  if (!ReadIcon(IconFile(window, id), &icon) || icon.callbackMessage == 0) return false;
  std::vector<UINT> messages;
  if (how == "left")
    messages = {WM_LBUTTONDOWN, WM_LBUTTONUP};
  else if (how == "double")
    messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  else if (how == "right")
    messages = {WM_RBUTTONDOWN, WM_RBUTTONUP};
  else
    return false;
  JsonLine line;
  line.Add("event", "tray").Add("what", "click").Add("how", std::string(how)).Add("window", HandleText(window));
  line.Add("id", (long long)id);
  WriteJournal(line);
  // Posted, not sent, so the call returns before the window reacts. With callback 0x401 and id 3,
  // "left" posts 0x401 twice, wParam 3, with WM_LBUTTONDOWN and then WM_LBUTTONUP as lParam.
  for (UINT mouse : messages) PostMessageW(window, icon.callbackMessage, id, mouse);
  return true;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

BOOL WINAPI Shell_NotifyIconW(DWORD dwMessage, PNOTIFYICONDATAW lpData) {
  return NotifyIconFrom(dwMessage, lpData, NOTIFYICONDATAW_V1_SIZE,
                        [](const WCHAR *tip, size_t n) { return std::u16string(tip, n); });
}

// The tip limit counts bytes here, before the conversion to UTF-16.
BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
  return NotifyIconFrom(dwMessage, lpData, NOTIFYICONDATAA_V1_SIZE,
                        [](const CHAR *tip, size_t n) { return Utf16FromAnsi(std::string_view(tip, n)); });
}
