// testhook.dll: the test agent of the spooler-side DLL. `_CreateAgent@0`
// gives an agent whose ninth operation takes the slot of spoolside's debug
// output and puts a recorder in it: from then on every debug string of
// spoolside is appended to the file TESTHOOK_LOG names (a Windows path),
// after a first line "hooked <value>".
//
// TESTHOOK_MODE=none makes `_CreateAgent@0` return no agent; =throw makes
// the agent throw instead of hooking.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "test_hook.h"

namespace {

std::u16string Environment(LPCWSTR name) {
  WCHAR value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::u16string(value) : std::u16string();
}

void Append(const std::u16string &text) {
  std::u16string path = Environment(u"TESTHOOK_LOG");
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

void WINAPI RecordDebugOutput(LPCWSTR text) {
  if (text) Append(text);
}

class Agent : public ITestAgent {
 public:
  void WINAPI Unused1() override {}
  void WINAPI Unused2() override {}
  void WINAPI Unused3() override {}
  void WINAPI Unused4() override {}
  void WINAPI Unused5() override {}
  void WINAPI Unused6() override {}
  void WINAPI Unused7() override {}
  void WINAPI Unused8() override {}
  void WINAPI HookImport(void *slot, DWORD value) override {
    if (Environment(u"TESTHOOK_MODE") == u"throw") throw std::runtime_error("test agent refuses");
    WCHAR line[32];
    wsprintfW(line, u"hooked %u\r\n", value);
    Append(line);
    if (slot) *static_cast<PFN_OUTPUTDEBUGSTRINGW *>(slot) = RecordDebugOutput;
  }
};

}  // namespace

extern "C" ITestAgent *WINAPI CreateAgent() {
  Append(u"agent created\r\n");
  if (Environment(u"TESTHOOK_MODE") == u"none") return nullptr;
  static Agent agent;
  return &agent;
}
