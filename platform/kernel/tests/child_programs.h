// The test programs (tests/programs) for tests that start processes:
// placed into a test machine's drives, started with their output read.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "module_fixtures.h"
#include "test_machine.h"

namespace quiv::testing {

struct RunResult {
  BOOL started = FALSE;
  DWORD error = 0;
  DWORD exitCode = 0;
  std::string output;  // standard output and error, to the end of the pipe
};

// Reads a pipe to its end (ERROR_BROKEN_PIPE).
inline std::string ReadToEnd(HANDLE pipe) {
  std::string out;
  char buffer[4096];
  DWORD n;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n) out.append(buffer, n);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  return out;
}

// CreateProcessW with the child's standard output and error on a pipe;
// waits for the end of both.
inline RunResult RunChild(const std::u16string &commandLine, const char16_t *application = nullptr,
                          const char16_t *directory = nullptr, void *environment = nullptr, DWORD flags = 0) {
  RunResult result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  EXPECT_TRUE(CreatePipe(&read, &write, &sa, 0));
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  PROCESS_INFORMATION pi{};
  std::u16string line = commandLine;
  result.started = CreateProcessW(application, line.data(), nullptr, nullptr, TRUE, flags, environment, directory, &si, &pi);
  result.error = result.started ? 0 : GetLastError();
  CloseHandle(write);
  if (result.started) {
    result.output = ReadToEnd(read);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(read);
  return result;
}

// Starts a program without waiting, its standard output on a pipe whose
// read end is handed back.
inline PROCESS_INFORMATION StartChildWithOutputPipe(const std::u16string &commandLine, HANDLE *read, DWORD flags = 0) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE write = nullptr;
  EXPECT_TRUE(CreatePipe(read, &write, &sa, 0));
  SetHandleInformation(*read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  PROCESS_INFORMATION pi{};
  std::u16string line = commandLine;
  EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si, &pi))
      << "error " << GetLastError();
  CloseHandle(write);
  return pi;
}

// Starts a program without waiting; its output goes where the parent's does.
inline PROCESS_INFORMATION StartChild(const std::u16string &commandLine, DWORD flags = 0) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::u16string line = commandLine;
  EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
      << "error " << GetLastError();
  return pi;
}

inline DWORD FinishChild(PROCESS_INFORMATION &pi, DWORD timeout = 30000) {
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, timeout), WAIT_OBJECT_0);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  pi = PROCESS_INFORMATION{};
  return code;
}

}  // namespace quiv::testing
