// The UI journal: JSON lines appended to QUIV_UI_JOURNAL, or to
// run/ui-journal.jsonl of the machine.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/windows.h"

namespace quiv::user {

// Turns window events into JSON lines and appends them to a journal file. An event enters at
// JournalWindowEvent, which filters it, lets DescribeWindow gather the window and its direct
// children into a JsonLine, and passes the line to WriteJournal. There the process id is added and
// the text goes to the installed hook first, then to the file.
QUIV_INTERNAL std::string ButtonStateJson(HWND hwnd);
QUIV_INTERNAL std::string ListStateJson(HWND hwnd);
QUIV_INTERNAL std::u16string ShownEditText(HWND hwnd, const std::u16string &text);

namespace {

std::atomic<const UiHook *> g_hook{nullptr};

// Bytes from 0x20 up pass unchanged, so multi-byte UTF-8 stays as it is. The loop variable is
// unsigned so that bytes from 0x80 up are not taken for control characters.
void Escape(std::string &out, std::string_view utf8) {
  out += '"';
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char code[8];
          snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::string JournalPath() {
  // A variable that is set but empty counts as not set.
  if (const char *path = getenv("QUIV_UI_JOURNAL"); path && *path) return path;
  const Machine &machine = CurrentMachine();
  std::string folder = machine.HostPath("run");
  mkdir(folder.c_str(), 0777);
  return folder + "/ui-journal.jsonl";
}

std::string JsonString(std::u16string_view text) {
  std::string out;
  Escape(out, Utf8FromUtf16(text));
  return out;
}

// An empty body_ marks the first member, the one that gets no comma before it.
void JsonLine::Key(const char *key) {
  if (!body_.empty()) body_ += ',';
  Escape(body_, key);
  body_ += ':';
}

JsonLine &JsonLine::Add(const char *key, std::u16string_view text) {
  Key(key);
  body_ += JsonString(text);
  return *this;
}

JsonLine &JsonLine::Add(const char *key, std::string_view utf8) {
  Key(key);
  Escape(body_, utf8);
  return *this;
}

JsonLine &JsonLine::Add(const char *key, long long number) {
  Key(key);
  body_ += std::to_string(number);
  return *this;
}

// The text goes in unescaped, so the caller must pass one complete JSON value.
JsonLine &JsonLine::AddRaw(const char *key, const std::string &json) {
  Key(key);
  body_ += json;
  return *this;
}

void WriteJournal(JsonLine line) {
  line.Add("pid", (long long)GetCurrentProcessId());
  std::string text = line.Text();
  // The hook gets the line without its newline, and gets it even if the file cannot be opened.
  // g_hook is read directly, so the fallback to ScriptHook() in CurrentUiHook does not apply here.
  if (const UiHook *hook = g_hook.load(); hook && hook->journal) hook->journal(text);
  text += '\n';
  // One write per line: lines of several processes never interleave.
  int fd = open(JournalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
}

JsonLine DescribeWindow(HWND hwnd) {
  JsonLine line;
  WindowRef w = FindWindowRef(hwnd);
  // A window that is gone gives a line without members.
  if (!w) return line;
  std::u16string text, cls;
  std::vector<HWND> children;
  {
    // Copies are taken so that the loop below can call other functions without holding this lock
    // throughout.
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    text = w->text;
    cls = w->cls->name;
    children = w->children;
  }
  char handle[16];
  snprintf(handle, sizeof handle, "0x%x", unsigned(reinterpret_cast<uintptr_t>(hwnd)));
  line.Add("hwnd", handle).Add("class", cls).Add("caption", text);
  if (w->templateId >= 0) line.Add("template", (long long)w->templateId);
  std::string controls = "[";
  for (HWND child : children) {
    WindowRef c = FindWindowRef(child);
    // A child may have been destroyed since the list was copied.
    if (!c) continue;
    JsonLine control;
    std::u16string shown;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      shown = c->text;
    }
    // A password shows as its mask: the journal never holds the text.
    shown = ShownEditText(child, shown);
    std::string state = ButtonStateJson(child);
    // The list state is asked for only when the button state is empty; if both are, the control
    // gets no "state" member.
    if (state.empty()) state = ListStateJson(child);
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    control.Add("kind", c->cls->name).Add("id", (long long)int(c->id)).Add("text", shown);
    if (!state.empty()) control.Add("state", state);
    control.Add("visible", (long long)((c->style & WS_VISIBLE) ? 1 : 0));
    control.Add("enabled", (long long)((c->style & WS_DISABLED) ? 0 : 1));
    if (controls.size() > 1) controls += ',';
    controls += control.Text();
  }
  controls += ']';
  line.AddRaw("controls", controls);
  return line;
}

void JournalWindowEvent(HWND hwnd, const char *event) {
  WindowRef w = FindWindowRef(hwnd);
  // Only windows without a parent get lines; children appear inside their parent's line.
  if (!w || w->parent) return;
  // Hidden windows that were never shown are not something a user saw.
  if (std::string_view(event) == "create" && !(w->style & WS_VISIBLE)) return;
  if (std::string_view(event) == "create") return;  // the "show" line follows
  std::u16string cls;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    cls = w->cls->name;
  }
  // A combo box's open list belongs to its box, whose line tells its
  // state; an open menu has a "menu" line of its own, but window rules
  // of a script may still act on it.
  if (cls == u"ComboLBox") return;
  if (cls == u"#32768") {
    if (const UiHook *hook = CurrentUiHook(); hook && hook->shown && std::string_view(event) == "show") hook->shown(hwnd);
    return;
  }
  JsonLine line;
  line.Add("event", event);
  JsonLine details = DescribeWindow(hwnd);
  std::string body = details.Text();
  line.AddRaw("window", body);
  // Written before the shown hook runs, so the "show" line precedes lines the hook causes on this
  // thread.
  WriteJournal(std::move(line));
  if (std::string_view(event) == "show")
    if (const UiHook *hook = CurrentUiHook(); hook && hook->shown) hook->shown(hwnd);
}

void SetUiHook(const UiHook *hook) { g_hook.store(hook); }

// A scripted value wins over the environment, and 2000 is the fallback. Text that does not start
// with a number gives 0.
DWORD AnswerTimeout() {
  if (std::optional<DWORD> scripted = ScriptAnswerTimeout()) return *scripted;
  const char *text = getenv("QUIV_UI_TIMEOUT");
  return text && *text ? DWORD(strtoul(text, nullptr, 10)) : 2000;
}

// A hook set through SetUiHook takes precedence over the script's.
const UiHook *CurrentUiHook() {
  if (const UiHook *hook = g_hook.load()) return hook;
  return ScriptHook();
}

}  // namespace quiv::user
