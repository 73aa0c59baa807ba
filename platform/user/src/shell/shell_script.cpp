// The shell's rules of a UI script:
//
//   {"tray": {"tip": "*Монитор*", "id": 3, "process": "traywatch.exe"},
//    "do": [{"click": "left"}, {"click": "double"}, {"click": "right"}]},
//   {"drop": {"class": "PreviewFrame", "caption": "*Просмотр*"},
//    "files": ["C:\\jobs\\page.prn"], "point": [20, 30]},
//   {"shell": {"verb": "print", "file": "*.prn"}, "answer": "noassoc"}
//
// A tray rule fires when an icon that matches is added or changed (its
// clicks go to the icon's window as its callback message); a drop rule
// when a window that matches starts to accept files; a shell rule answers
// ShellExecute for a document ("ok", "fnf", "pnf", "accessdenied",
// "noassoc", "oom" or a number). Texts match exactly or with '*' for any
// run. A rule fires once per process unless it says "repeat".
#include "shell_script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/json_value.h"

namespace quiv::user {

namespace {

struct ShellRule {
  std::string kind;
  const JsonValue *value = nullptr;
  const JsonValue *match = nullptr;
  bool repeat = false;
  bool fired = false;
};

struct ShellScript {
  JsonValue document;
  std::vector<ShellRule> rules;
};

bool TextMatches(const JsonValue *match, const char *key, std::u16string_view text) {
  const JsonValue *pattern = match ? match->Find(key) : nullptr;
  if (!pattern) return true;
  return pattern->IsString() && MatchesPattern(Utf16FromUtf8(pattern->String()), text);
}

// The window manager's script reader reports a script it cannot read;
// this one only skips it.
ShellScript *TheShellScript() {
  static ShellScript *script = []() -> ShellScript * {
    const char *path = getenv("QUIV_UI_SCRIPT");
    if (path == nullptr || *path == 0) return nullptr;
    std::ifstream in(path);
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto document = JsonValue::Parse(text.str(), &error);
    const JsonValue *rules = document ? document->Find("rules") : nullptr;
    if (!rules || !rules->IsArray()) return nullptr;
    auto *s = new ShellScript{std::move(*document), {}};
    for (const JsonValue &value : s->document.Find("rules")->Items()) {
      ShellRule rule;
      for (const char *kind : {"tray", "drop", "shell"})
        if (value.Find(kind)) rule.kind = kind;
      if (rule.kind.empty()) continue;
      rule.value = &value;
      rule.match = value.Find(rule.kind);
      const JsonValue *repeat = value.Find("repeat");
      rule.repeat = repeat && repeat->Bool();
      s->rules.push_back(rule);
    }
    return s;
  }();
  return script;
}

void JournalFired(const ShellRule &rule, const ShellScript &script) {
  JsonLine line;
  line.Add("event", "script").Add("what", "fired").Add("kind", rule.kind.c_str());
  line.Add("rule", (long long)(&rule - script.rules.data()));
  WriteJournal(line);
}

bool TakeRule(ShellRule &rule) {
  if (rule.fired && !rule.repeat) return false;
  rule.fired = true;
  return true;
}

}  // namespace

void RunTrayRules(const TrayIcon &icon) {
  ShellScript *script = TheShellScript();
  if (!script) return;
  for (ShellRule &rule : script->rules) {
    if (rule.kind != "tray" || !ScriptProcessMatches(rule.match) || !TextMatches(rule.match, "tip", icon.tip)) continue;
    if (const JsonValue *id = rule.match ? rule.match->Find("id") : nullptr;
        id && !(id->IsNumber() && id->Integer(0, 0xFFFFFFFF) == icon.id))
      continue;
    if (!TakeRule(rule)) continue;
    JournalFired(rule, *script);
    if (const JsonValue *steps = rule.value->Find("do"); steps && steps->IsArray())
      for (const JsonValue &step : steps->Items())
        if (const JsonValue *click = step.Find("click"); click && click->IsString())
          ClickTrayIcon(icon.window, icon.id, click->String());
  }
}

void RunDropRules(HWND window) {
  ShellScript *script = TheShellScript();
  if (!script) return;
  WCHAR className[256] = {}, caption[512] = {};
  GetClassNameW(window, className, 256);
  GetWindowTextW(window, caption, 512);
  for (ShellRule &rule : script->rules) {
    if (rule.kind != "drop" || !ScriptProcessMatches(rule.match)) continue;
    if (const JsonValue *c = rule.match ? rule.match->Find("class") : nullptr;
        c && !(c->IsString() && EqualsNoCase(Utf16FromUtf8(c->String()), className)))
      continue;
    if (!TextMatches(rule.match, "caption", caption) || !TakeRule(rule)) continue;
    JournalFired(rule, *script);
    std::vector<std::u16string> files;
    if (const JsonValue *list = rule.value->Find("files"); list && list->IsArray())
      for (const JsonValue &file : list->Items())
        if (file.IsString()) files.push_back(Utf16FromUtf8(file.String()));
    POINT point = {0, 0};
    if (const JsonValue *at = rule.value->Find("point"); at && at->IsArray() && at->Items().size() == 2) {
      point.x = (LONG)at->Items()[0].Integer(-32768, 32767);
      point.y = (LONG)at->Items()[1].Integer(-32768, 32767);
    }
    DropFiles(window, files, point);
  }
}

int ScriptShellAnswer(std::u16string_view verb, std::u16string_view file) {
  ShellScript *script = TheShellScript();
  if (!script) return 0;
  for (ShellRule &rule : script->rules) {
    if (rule.kind != "shell" || !ScriptProcessMatches(rule.match)) continue;
    if (!TextMatches(rule.match, "file", file)) continue;
    if (const JsonValue *v = rule.match ? rule.match->Find("verb") : nullptr;
        v && !(v->IsString() && EqualsNoCase(Utf16FromUtf8(v->String()), verb)))
      continue;
    if (!TakeRule(rule)) continue;
    JournalFired(rule, *script);
    const JsonValue *answer = rule.value->Find("answer");
    if (!answer) return 0;
    if (answer->IsNumber()) return (int)answer->Integer(0, 0x7FFFFFFF);
    static const std::pair<const char *, int> kAnswers[] = {
        {"ok", 42},
        {"fnf", SE_ERR_FNF},
        {"pnf", SE_ERR_PNF},
        {"oom", SE_ERR_OOM},
        {"accessdenied", SE_ERR_ACCESSDENIED},
        {"noassoc", SE_ERR_NOASSOC},
    };
    for (const auto &[name, code] : kAnswers)
      if (answer->IsString() && answer->String() == name) return code;
    return 0;
  }
  return 0;
}

}  // namespace quiv::user
