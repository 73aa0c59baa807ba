// The Windows environment of the process, the command line, GetTempPath.

#include "quiv/kernel/errors.h"
#include "quiv/kernel/process_env.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/paths.h"
#include "quiv/kernel/unicode.h"

extern char **environ;

namespace quiv {

namespace {

using Variables = std::vector<std::pair<std::u16string, std::u16string>>;

struct EnvironmentState {
  std::mutex lock;
  bool loaded = false;
  Variables variables;
  std::u16string commandLine;
  std::string commandLineAnsi;
  bool commandLineSet = false;
};

EnvironmentState &State() {
  static EnvironmentState *state = [] {
    auto *s = new EnvironmentState;
    OnMachineReload([s] {
      std::lock_guard<std::mutex> hold(s->lock);
      s->loaded = false;
    });
    return s;
  }();
  return *state;
}

void Put(Variables &vars, std::u16string name, std::u16string value) {
  for (auto &v : vars)
    if (EqualsNoCase(v.first, name)) {
      v.second = std::move(value);
      return;
    }
  vars.emplace_back(std::move(name), std::move(value));
}

Variables DefaultVariables() {
  const Machine &m = CurrentMachine();
  std::u16string windir = m.WindowsDirectory();
  std::u16string computer = Upcase(Utf16FromUtf8(m.settings.computerName));
  Variables vars;
  if (m.IsNt()) {
    Put(vars, u"ComSpec", m.SystemDirectory() + u"\\cmd.exe");
    Put(vars, u"COMPUTERNAME", computer);
    Put(vars, u"OS", u"Windows_NT");
    Put(vars, u"Path", m.SystemDirectory() + u";" + windir);
    Put(vars, u"SystemDrive", u"C:");
    Put(vars, u"SystemRoot", windir);
    Put(vars, u"windir", windir);
    if (m.settings.os == OsKind::Win2000) Put(vars, u"ProgramFiles", u"C:\\Program Files");
  } else {
    Put(vars, u"COMSPEC", windir + u"\\COMMAND.COM");
    Put(vars, u"PATH", windir + u";" + windir + u"\\COMMAND");
    Put(vars, u"windir", windir);
    Put(vars, u"winbootdir", windir);
  }
  Put(vars, u"TEMP", m.TempDirectory());
  Put(vars, u"TMP", m.TempDirectory());
  return vars;
}

void SortIfNt(Variables &vars) {
  // NT keeps its environment block sorted by name.
  if (!CurrentMachine().IsNt()) return;
  std::stable_sort(vars.begin(), vars.end(), [](const auto &a, const auto &b) { return CompareNoCase(a.first, b.first) < 0; });
}

void LoadLocked(EnvironmentState &state) {
  if (state.loaded) return;
  const char *marker = getenv("QUIV_WINDOWS_ENV");
  bool fromParent = marker && strcmp(marker, "1") == 0;
  Variables vars = fromParent ? Variables{} : DefaultVariables();
  static const char kPrefix[] = "QUIV_ENV_";
  for (char **e = environ; e && *e; ++e) {
    if (strncmp(*e, kPrefix, sizeof kPrefix - 1) != 0) continue;
    const char *entry = *e + sizeof kPrefix - 1;
    const char *eq = strchr(entry, '=');
    if (!eq || eq == entry) continue;
    Put(vars, Utf16FromUtf8(std::string_view(entry, eq - entry)), Utf16FromUtf8(eq + 1));
  }
  SortIfNt(vars);
  state.variables = std::move(vars);
  state.loaded = true;
}

std::u16string CommandLineFromArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < raw.size(); ++i)
    if (raw[i] == 0) {
      args.push_back(raw.substr(start, i - start));
      start = i + 1;
    }
  std::u16string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += u' ';
    if (i == 0) {
      // The program as Windows names it.
      char resolved[4096];
      std::string host = args[0];
      if (host.find('/') == std::string::npos) {
        ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n > 0) host.assign(resolved, n);
      }
      line += QuoteArgument(WindowsPathFromHost(host));
    } else {
      line += QuoteArgument(Utf16FromUtf8(args[i]));
    }
  }
  return line;
}

void LoadCommandLineLocked(EnvironmentState &state) {
  if (state.commandLineSet) return;
  if (const char *given = getenv("QUIV_COMMAND_LINE"))
    state.commandLine = Utf16FromUtf8(given);
  else
    state.commandLine = CommandLineFromArguments();
  state.commandLineAnsi = AnsiFromUtf16(state.commandLine);
  state.commandLineSet = true;
}

}  // namespace

std::optional<std::u16string> GetEnv(std::u16string_view name) {
  EnvironmentState &state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  LoadLocked(state);
  for (const auto &v : state.variables)
    if (EqualsNoCase(v.first, name)) return v.second;
  return std::nullopt;
}

void SetEnv(std::u16string_view name, std::optional<std::u16string_view> value) {
  EnvironmentState &state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  LoadLocked(state);
  auto &vars = state.variables;
  if (!value) {
    vars.erase(std::remove_if(vars.begin(), vars.end(), [&](const auto &v) { return EqualsNoCase(v.first, name); }), vars.end());
    return;
  }
  Put(vars, std::u16string(name), std::u16string(*value));
  SortIfNt(vars);
}

Variables EnvironmentVariables() {
  EnvironmentState &state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  LoadLocked(state);
  return state.variables;
}

std::u16string ExpandEnvironment(std::u16string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out += text[i++];
      continue;
    }
    size_t close = text.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      out += text.substr(i);
      break;
    }
    std::u16string_view name = text.substr(i + 1, close - i - 1);
    auto value = name.empty() ? std::nullopt : GetEnv(name);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // Left as written; the closing % may open the next name.
      out += text.substr(i, close - i);
      i = close;
    }
  }
  return out;
}

const std::u16string &CommandLineW() {
  EnvironmentState &state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  LoadCommandLineLocked(state);
  return state.commandLine;
}

static const std::string &CommandLineAnsi() {
  EnvironmentState &state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  LoadCommandLineLocked(state);
  return state.commandLineAnsi;
}

void SetCommandLineForProcess(std::u16string commandLine) {
  EnvironmentState &state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.commandLine = std::move(commandLine);
  state.commandLineAnsi = AnsiFromUtf16(state.commandLine);
  state.commandLineSet = true;
}

std::u16string QuoteArgument(std::u16string_view argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) return std::u16string(argument);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"')
      out.append(backslashes * 2 + 1, u'\\');
    else
      out.append(backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

}  // namespace quiv

using namespace quiv;

namespace {

// The environment functions' size rule: the length copied, or the size
// needed with the terminator when the buffer is too small.
template <class Char>
DWORD CopyOut(const std::basic_string<Char> &text, Char *buffer, DWORD size) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

template <class Char>
std::basic_string<Char> Block(const Variables &vars) {
  std::basic_string<Char> block;
  for (const auto &v : vars) {
    std::u16string entry = v.first + u"=" + v.second;
    if constexpr (sizeof(Char) == 1)
      block += AnsiFromUtf16(entry);
    else
      block += entry;
    block += Char(0);
  }
  block += Char(0);
  return block;
}

template <class Char>
Char *NewBlock(const std::basic_string<Char> &block) {
  Char *copy = static_cast<Char *>(malloc(block.size() * sizeof(Char)));
  if (copy) std::copy(block.begin(), block.end(), copy);
  return copy;
}

std::u16string TempPath() {
  std::u16string path;
  if (auto tmp = GetEnv(u"TMP"); tmp && !tmp->empty())
    path = *tmp;
  else if (auto temp = GetEnv(u"TEMP"); temp && !temp->empty())
    path = *temp;
  else
    path = CurrentMachine().TempDirectory();
  std::u16string full;
  if (FullWindowsPath(path, &full)) path = full;
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return path;
}

}  // namespace

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  auto value = lpName ? GetEnv(WideArg(lpName)) : std::nullopt;
  if (!value) return Fail(ERROR_ENVVAR_NOT_FOUND, 0);
  return CopyOut(*value, lpBuffer, nSize);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  auto value = lpName ? GetEnv(Utf16FromAnsi(lpName)) : std::nullopt;
  if (!value) return Fail(ERROR_ENVVAR_NOT_FOUND, 0);
  return CopyOut(AnsiFromUtf16(*value), lpBuffer, nSize);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!lpName || !*lpName || WideArg(lpName).find(u'=') != std::u16string_view::npos) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpValue && !GetEnv(WideArg(lpName))) return Fail(ERROR_ENVVAR_NOT_FOUND);
  SetEnv(WideArg(lpName), lpValue ? std::optional<std::u16string_view>(WideArg(lpValue)) : std::nullopt);
  return TRUE;
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  std::u16string name = WideFromAnsiArg(lpName);
  std::u16string value = WideFromAnsiArg(lpValue);
  return SetEnvironmentVariableW(lpName ? name.c_str() : nullptr, lpValue ? value.c_str() : nullptr);
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) return Fail(ERROR_INVALID_PARAMETER, 0);
  std::u16string out = ExpandEnvironment(WideArg(lpSrc));
  // The result counts the terminator, whether or not it fits.
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (lpDst && nSize >= needed) {
    std::copy(out.begin(), out.end(), lpDst);
    lpDst[out.size()] = 0;
  }
  return needed;
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc) return Fail(ERROR_INVALID_PARAMETER, 0);
  std::string out = AnsiFromUtf16(ExpandEnvironment(Utf16FromAnsi(lpSrc)));
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (lpDst && nSize >= needed) {
    std::copy(out.begin(), out.end(), lpDst);
    lpDst[out.size()] = 0;
  }
  return needed;
}

LPCH WINAPI GetEnvironmentStringsA(void) { return NewBlock(Block<char>(EnvironmentVariables())); }

LPWCH WINAPI GetEnvironmentStringsW(void) { return NewBlock(Block<char16_t>(EnvironmentVariables())); }

BOOL WINAPI FreeEnvironmentStringsA(LPCH penv) {
  free(penv);
  return TRUE;
}

BOOL WINAPI FreeEnvironmentStringsW(LPWCH penv) {
  free(penv);
  return TRUE;
}

LPSTR WINAPI GetCommandLineA(void) { return const_cast<LPSTR>(CommandLineAnsi().c_str()); }

LPWSTR WINAPI GetCommandLineW(void) { return const_cast<LPWSTR>(CommandLineW().c_str()); }

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) { return CopyOut(TempPath(), lpBuffer, nBufferLength); }

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  return CopyOut(AnsiFromUtf16(TempPath()), lpBuffer, nBufferLength);
}
