// UI scripts: QUIV_UI_SCRIPT names a JSON file of rules that answer what a
// program shows, in the user's place, so a program started on its own
// (by a system test or the demo) can be driven without hooks in it.
//
//   {"timeout": 2000,
//    "rules": [
//      {"window": {"class": "#32770", "caption": "Настройки", "template": 100,
//                  "control": "Отмена", "process": "drivlink.exe"},
//       "do": [{"set_text": 1001, "text": "Иван"}, {"check": 1004},
//              {"select": 1008, "item": "A4"}, {"render": "settings"},
//              {"click": "OK"}]},
//      {"message_box": {"text": "*ошибк*"}, "answer": "retry", "repeat": true},
//      {"menu": {"item": "Открыть"}, "choose": "Открыть"}]}
//
// A window rule matches a top-level window once it is shown (by process,
// class, caption, dialog template, or a control text it holds; texts
// match exactly or with '*' standing for any run, mnemonics ignored) and
// runs its steps from the window's thread as soon as that thread takes
// its messages: click, check, set_text (typed), select (by item text or
// index), menu and system_menu (a path of item texts or "#id"), key,
// render (a PNG of the window in run/ui-render/), close, and wait (for a
// window or a journal line). A message box rule
// gives the answer; a menu rule chooses the item of a popup menu. A rule
// fires once in each process unless it says "repeat". What is left
// unanswered takes its default ("timeout" machine ms for a modal dialog,
// as QUIV_UI_TIMEOUT).

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/controls.h"
#include "quiv/user/journal.h"
#include "quiv/user/json_value.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/menus.h"
#include "quiv/user/queue.h"
#include "quiv/user/render.h"
#include "quiv/user/windows.h"

namespace quiv::user {

QUIV_INTERNAL void ChooseComboItem(HWND hwnd, int index);

namespace {

struct Rule {
  JsonValue value;
  std::string kind;  // "window", "message_box" or "menu"
  const JsonValue *match = nullptr;
  bool repeat = false;
  int fired = 0;
  std::vector<HWND> done;  // windows a repeating rule already ran for
};

struct Script {
  JsonValue document;
  std::vector<Rule> rules;
  std::optional<DWORD> timeout;
  std::vector<HWND> pending;  // windows shown, waiting for their thread
  UiHook hook;
};

std::u16string Wide(const std::string &utf8) { return Utf16FromUtf8(utf8); }

bool TextMatches(const JsonValue *pattern, std::u16string_view text) {
  if (!pattern) return true;
  if (!pattern->IsString()) return false;
  std::u16string p = Wide(pattern->String());
  return MatchesPattern(p, text) || MatchesPattern(p, ShownMenuText(text));
}

std::u16string WindowText(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return w ? w->text : std::u16string();
}

std::vector<HWND> Children(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return w ? w->children : std::vector<HWND>();
}

bool WindowMatches(HWND hwnd, const JsonValue *match) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !match || !match->IsObject() || !ScriptProcessMatches(match)) return false;
  std::u16string cls, caption;
  int templateId;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    cls = w->cls->name;
    caption = w->text;
    templateId = w->templateId;
  }
  if (const JsonValue *c = match->Find("class"); c && !(c->IsString() && EqualsNoCase(Wide(c->String()), cls))) return false;
  if (!TextMatches(match->Find("caption"), caption)) return false;
  if (const JsonValue *t = match->Find("template"); t && !(t->IsNumber() && t->Integer(-1, 0xFFFF) == templateId)) return false;
  if (const JsonValue *control = match->Find("control")) {
    bool found = false;
    for (HWND child : Children(hwnd)) found = found || TextMatches(control, WindowText(child));
    if (!found) return false;
  }
  return true;
}

void JournalScript(const char *what, size_t rule, const std::string &detail) {
  JsonLine line;
  line.Add("event", "script").Add("what", what).Add("rule", (long long)rule);
  if (!detail.empty()) line.Add("detail", detail);
  WriteJournal(line);
}

// A control of a window by its id (a number) or its text: a child of the
// window, else one of the visible windows inside them (the controls of a
// property sheet's page, a child dialog).
HWND FindControl(HWND window, const JsonValue &which) {
  if (!which.IsNumber() && !which.IsString()) return nullptr;
  int id = which.IsNumber() ? int(which.Integer(INT_MIN, INT_MAX)) : 0;
  std::vector<HWND> level = Children(window);
  for (bool top = true; !level.empty(); top = false) {
    std::vector<HWND> next;
    for (HWND child : level) {
      if (!top && !IsWindowVisible(child)) continue;
      if (which.IsNumber() ? GetDlgCtrlID(child) == id : TextMatches(&which, WindowText(child))) return child;
      if (IsWindowVisible(child))
        for (HWND inner : Children(child)) next.push_back(inner);
    }
    level.swap(next);
  }
  return nullptr;
}

std::u16string ClassOf(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return w ? w->cls->name : std::u16string();
}

std::vector<std::pair<std::u16string, ScriptSelector>> &Selectors() {
  static auto *selectors = new std::vector<std::pair<std::u16string, ScriptSelector>>;
  return *selectors;
}

bool Select(HWND control, const JsonValue &step) {
  std::u16string cls = ClassOf(control);
  bool list = EqualsNoCase(cls, u"ListBox");
  const JsonValue *item = step.Find("item");
  const JsonValue *index = step.Find("index");
  ScriptSelector selector = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    for (const auto &[name, function] : Selectors())
      if (EqualsNoCase(name, cls)) selector = function;
  }
  if (selector) {
    if (index && index->IsNumber()) return selector(control, int(index->Integer(0, INT_MAX)), u"");
    return item && item->IsString() && selector(control, -1, Wide(item->String()));
  }
  LRESULT at = -1;
  if (index && index->IsNumber()) {
    at = LRESULT(index->Integer(-1, INT_MAX));
  } else if (item && item->IsString()) {
    std::u16string text = Wide(item->String());
    at =
        SendMessageW(control, list ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (at < 0) return false;
  if (list) {
    DWORD style = DWORD(GetWindowLongW(control, GWL_STYLE));
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
      SendMessageW(control, LB_SETSEL, TRUE, at);
    else if (SendMessageW(control, LB_SETCURSEL, WPARAM(at), 0) == LB_ERR)
      return false;
    if (style & LBS_NOTIFY) NotifyParent(control, LBN_SELCHANGE);
    return true;
  }
  if (at >= SendMessageW(control, CB_GETCOUNT, 0, 0)) return false;
  ChooseComboItem(control, int(at));
  return true;
}

void Type(HWND control, const std::u16string &text) {
  SetFocus(control);
  SendMessageW(control, EM_SETSEL, 0, -1);
  if (text.empty()) SendMessageW(control, WM_CHAR, VK_BACK, 1);
  for (char16_t c : text) SendMessageW(control, WM_CHAR, c, 1);
}

UINT KeyCode(const JsonValue &key) {
  if (key.IsNumber()) return UINT(key.Integer(0, 0xFF));
  if (!key.IsString()) return 0;
  static const std::pair<const char *, UINT> kNames[] = {
      {"ENTER", VK_RETURN}, {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},    {"TAB", VK_TAB},
      {"SPACE", VK_SPACE},  {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},
      {"HOME", VK_HOME},    {"END", VK_END},       {"PAGEUP", VK_PRIOR},  {"PAGEDOWN", VK_NEXT}, {"DELETE", VK_DELETE},
      {"BACK", VK_BACK},    {"F1", VK_F1},
  };
  for (const auto &[name, code] : kNames)
    if (key.String() == name) return code;
  const std::string &s = key.String();
  if (s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= '0' && s[0] <= '9'))) return UINT(s[0]);
  if (s.size() == 1 && s[0] >= 'a' && s[0] <= 'z') return UINT(s[0] - 32);
  return 0;
}

// Posts a key press (with its modifiers) to the window with the focus,
// as the keyboard would, for the thread's loop to take.
void PressKey(HWND window, UINT vk, const JsonValue &step) {
  HWND to = GetFocus();
  if (!to) to = window;
  std::vector<UINT> modifiers;
  if (const JsonValue *c = step.Find("ctrl"); c && c->Bool()) modifiers.push_back(VK_CONTROL);
  if (const JsonValue *s = step.Find("shift"); s && s->Bool()) modifiers.push_back(VK_SHIFT);
  bool alt = step.Find("alt") && step.Find("alt")->Bool();
  UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? WM_SYSKEYUP : WM_KEYUP;
  for (UINT m : modifiers) PostMessageW(to, WM_KEYDOWN, m, 1);
  PostMessageW(to, down, vk, alt ? 0x20000001 : 1);
  PostMessageW(to, up, vk, alt ? 0xE0000001 : 0xC0000001);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) PostMessageW(to, WM_KEYUP, *it, 0xC0000001);
}

// Takes and dispatches the thread's messages until done() or the time
// (machine ms) has passed.
template <typename Done>
bool PumpUntil(DWORD timeout, Done done) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= timeout) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        return done();
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

bool AnyWindowMatches(const JsonValue *match) {
  for (const TopWindowInfo &info : MachineTopWindows())
    if (WindowMatches(info.hwnd, match)) return true;
  // Windows of other processes match by class and caption only.
  for (const TopWindowInfo &info : MachineTopWindows()) {
    if (FindWindowRef(info.hwnd) || !match || !match->IsObject()) continue;
    const JsonValue *c = match->Find("class");
    if (c && !(c->IsString() && EqualsNoCase(Wide(c->String()), info.className))) continue;
    if (!TextMatches(match->Find("caption"), info.text)) continue;
    if (match->Find("template") || match->Find("control") || match->Find("process")) continue;
    return true;
  }
  return false;
}

bool JournalHolds(const std::string &text) {
  std::ifstream in(JournalPath());
  std::stringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

// One step of a window rule; false (and a journal line) when it cannot be done.
bool RunStep(HWND window, const JsonValue &step, size_t rule) {
  auto fail = [&](const std::string &why) {
    JournalScript("failed", rule, why);
    return false;
  };
  if (!step.IsObject()) return fail("a step is not an object");
  auto control = [&](const char *verb) -> HWND {
    const JsonValue *which = step.Find(verb);
    return which ? FindControl(window, *which) : nullptr;
  };
  if (step.Find("click")) {
    HWND c = control("click");
    if (!c) return fail("no control to click");
    if (EqualsNoCase(ClassOf(c), u"Button"))
      SendMessageW(c, BM_CLICK, 0, 0);
    else
      ClickAtCentre(c);
    return true;
  }
  if (step.Find("check")) {
    HWND c = control("check");
    if (!c) return fail("no control to check");
    const JsonValue *state = step.Find("state");
    LRESULT wanted = state && state->IsNumber() ? LRESULT(state->Integer(0, 2)) : BST_CHECKED;
    for (int i = 0; i < 3 && SendMessageW(c, BM_GETCHECK, 0, 0) != wanted; ++i) SendMessageW(c, BM_CLICK, 0, 0);
    return SendMessageW(c, BM_GETCHECK, 0, 0) == wanted || fail("the check state cannot be set");
  }
  if (step.Find("set_text")) {
    HWND c = control("set_text");
    const JsonValue *text = step.Find("text");
    if (!c || !text || !text->IsString()) return fail("no control or text to type");
    Type(c, Wide(text->String()));
    return true;
  }
  if (step.Find("select")) {
    HWND c = control("select");
    return (c && Select(c, step)) || fail("no item to select");
  }
  if (const JsonValue *path = step.Find("menu"); path || step.Find("system_menu")) {
    bool system = !path;
    if (system) path = step.Find("system_menu");
    HMENU menu = system ? GetSystemMenu(window, FALSE) : GetMenu(window);
    UINT command = path->IsString() ? FindMenuCommand(menu, Wide(path->String())) : 0;
    return (command && ChooseFromWindowMenu(window, system, command)) || fail("no menu item to choose");
  }
  if (const JsonValue *key = step.Find("key")) {
    UINT vk = KeyCode(*key);
    if (!vk) return fail("an unknown key");
    PressKey(window, vk, step);
    return true;
  }
  if (const JsonValue *name = step.Find("render")) {
    // A picture of the window under the machine's run/ui-render/, named
    // by a plain file name so no script writes elsewhere.
    std::string file = name->IsString() ? name->String() : std::string();
    bool plain = !file.empty() && file[0] != '.' && file.size() <= 64;
    for (char c : file) plain = plain && (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
    if (!plain) return fail("a picture's name is not a plain file name");
    std::string folder = CurrentMachine().HostPath("run") + "/ui-render";
    mkdir(folder.c_str(), 0777);
    return RenderWindow(window, folder + "/" + file + ".png") || fail("the picture cannot be written");
  }
  if (step.Find("close")) {
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  if (const JsonValue *wait = step.Find("wait")) {
    const JsonValue *timeout = step.Find("timeout");
    DWORD ms = timeout && timeout->IsNumber() ? DWORD(timeout->Integer(0, 0x7FFFFFFF)) : 5000;
    const JsonValue *forWindow = wait->Find("window");
    const JsonValue *forLine = wait->Find("journal");
    bool met = PumpUntil(ms, [&] {
      if (forWindow) return AnyWindowMatches(forWindow);
      return forLine && forLine->IsString() && JournalHolds(forLine->String());
    });
    return met || fail("waited in vain");
  }
  return fail("an unknown step");
}

Script *LoadScript() {
  const char *path = getenv("QUIV_UI_SCRIPT");
  if (!path || !*path) return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto document = in ? JsonValue::Parse(text.str(), &error) : std::nullopt;
  if (!in) error = "the script cannot be read";
  const JsonValue *rules = document ? document->Find("rules") : nullptr;
  if (!document || !rules || !rules->IsArray()) {
    JsonLine line;
    line.Add("event", "script").Add("what", "refused").Add("path", path);
    line.Add("detail", error.empty() ? "no list of rules" : error);
    WriteJournal(line);
    return nullptr;
  }
  auto *script = new Script;
  script->document = std::move(*document);
  for (const JsonValue &value : script->document.Find("rules")->Items()) {
    Rule rule;
    rule.value = value;
    for (const char *kind : {"window", "message_box", "menu"})
      if (value.Find(kind)) rule.kind = kind;
    if (const JsonValue *repeat = value.Find("repeat")) rule.repeat = repeat->Bool();
    script->rules.push_back(std::move(rule));
  }
  for (Rule &rule : script->rules) rule.match = rule.value.Find(rule.kind);
  if (const JsonValue *t = script->document.Find("timeout"); t && t->IsNumber())
    script->timeout = DWORD(t->Integer(0, 0x7FFFFFFF));
  return script;
}

Script *TheScript();

bool MayFire(Rule &rule, HWND window) {
  if (rule.repeat) return std::find(rule.done.begin(), rule.done.end(), window) == rule.done.end();
  return rule.fired == 0;
}

void Fired(Rule &rule, HWND window) {
  ++rule.fired;
  if (rule.repeat) rule.done.push_back(window);
}

void RunWindowRules(HWND window) {
  Script *script = TheScript();
  for (size_t i = 0; i < script->rules.size(); ++i) {
    Rule &rule = script->rules[i];
    if (rule.kind != "window" || !IsWindow(window) || !MayFire(rule, window) || !WindowMatches(window, rule.match)) continue;
    Fired(rule, window);
    JournalScript("fired", i, "");
    if (const JsonValue *steps = rule.value.Find("do"); steps && steps->IsArray())
      for (const JsonValue &step : steps->Items())
        if (!IsWindow(window) || !RunStep(window, step, i)) break;
  }
}

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  Script *script = TheScript();
  std::vector<HWND> windows;
  windows.swap(script->pending);
  for (HWND window : windows) RunWindowRules(window);
}

void Shown(HWND window) {
  Script *script = TheScript();
  bool wanted = false;
  for (Rule &rule : script->rules) wanted = wanted || (rule.kind == "window" && MayFire(rule, window));
  if (!wanted) return;
  // The steps run once the window's thread takes its messages again, so
  // the program finishes showing the window first.
  script->pending.push_back(window);
  SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Tick);
}

int AnswerBox(HWND, std::u16string_view text, std::u16string_view caption, UINT) {
  Script *script = TheScript();
  for (size_t i = 0; i < script->rules.size(); ++i) {
    Rule &rule = script->rules[i];
    if (rule.kind != "message_box" || !MayFire(rule, nullptr) || !ScriptProcessMatches(rule.match)) continue;
    if (!rule.match || !TextMatches(rule.match->Find("text"), text) || !TextMatches(rule.match->Find("caption"), caption))
      continue;
    Fired(rule, nullptr);
    if (rule.repeat) rule.done.clear();
    JournalScript("fired", i, "");
    const JsonValue *answer = rule.value.Find("answer");
    if (!answer) return 0;
    if (answer->IsNumber()) return int(answer->Integer(0, 0xFFFF));
    static const std::pair<const char *, int> kAnswers[] = {
        {"ok", IDOK},   {"cancel", IDCANCEL}, {"abort", IDABORT},       {"retry", IDRETRY},       {"ignore", IDIGNORE},
        {"yes", IDYES}, {"no", IDNO},         {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE}, {"help", IDHELP},
    };
    for (const auto &[name, id] : kAnswers)
      if (answer->IsString() && answer->String() == name) return id;
    return 0;
  }
  return 0;
}

std::optional<UINT> ChooseFromPopup(HMENU menu, HWND owner) {
  Script *script = TheScript();
  for (size_t i = 0; i < script->rules.size(); ++i) {
    Rule &rule = script->rules[i];
    if (rule.kind != "menu" || !MayFire(rule, nullptr) || !ScriptProcessMatches(rule.match)) continue;
    if (const JsonValue *item = rule.match ? rule.match->Find("item") : nullptr;
        item && !(item->IsString() && FindMenuCommand(menu, Wide(item->String()))))
      continue;
    if (const JsonValue *c = rule.match ? rule.match->Find("owner_class") : nullptr;
        c && !(c->IsString() && EqualsNoCase(Wide(c->String()), ClassOf(owner))))
      continue;
    Fired(rule, nullptr);
    if (rule.repeat) rule.done.clear();
    JournalScript("fired", i, "");
    const JsonValue *choose = rule.value.Find("choose");
    return choose && choose->IsString() ? FindMenuCommand(menu, Wide(choose->String())) : 0;
  }
  return std::nullopt;  // left to the window rules and the timeout
}

Script *TheScript() {
  static Script *script = [] {
    Script *s = LoadScript();
    if (s) {
      s->hook.shown = Shown;
      s->hook.messageBox = AnswerBox;
      s->hook.menu = ChooseFromPopup;
    }
    return s;
  }();
  return script;
}

}  // namespace

bool MatchesPattern(std::u16string_view pattern, std::u16string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == u'*') {
    for (size_t skip = 0; skip <= text.size(); ++skip)
      if (MatchesPattern(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  return !text.empty() && pattern[0] == text[0] && MatchesPattern(pattern.substr(1), text.substr(1));
}

bool ScriptProcessMatches(const JsonValue *match) {
  const JsonValue *process = match ? match->Find("process") : nullptr;
  if (!process) return true;
  if (!process->IsString()) return false;
  char16_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path), MAX_PATH);
  std::u16string_view name(path, n);
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  return EqualsNoCase(Utf16FromUtf8(process->String()), name);
}

void SetScriptSelector(std::u16string_view className, ScriptSelector selector) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  for (auto &[name, function] : Selectors())
    if (EqualsNoCase(name, className)) return void(function = selector);
  Selectors().emplace_back(std::u16string(className), selector);
}

const UiHook *ScriptHook() {
  Script *script = TheScript();
  return script ? &script->hook : nullptr;
}

std::optional<DWORD> ScriptAnswerTimeout() {
  Script *script = TheScript();
  return script ? script->timeout : std::nullopt;
}

}  // namespace quiv::user
