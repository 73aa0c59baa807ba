// CreateProcess and WinExec: the program found as Windows finds it, the
// child started with posix_spawn, its standard and inherited handles, its
// environment and command line passed on.

#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "process_object.h"
#include "quiv/kernel/child_process.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/paths.h"
#include "quiv/kernel/pipes.h"
#include "quiv/kernel/process_env.h"
#include "quiv/kernel/unicode.h"

extern char **environ;

namespace quiv {

namespace {

// The command line of a CreateProcess call without one: the application
// name, quoted.
std::u16string QuotedName(std::u16string_view application) {
  std::u16string line;
  line.reserve(application.size() + 2);
  line += u'"';
  line.append(application);
  line += u'"';
  return line;
}

// A start that fails for want of processes or memory is out of memory in
// Windows terms, not a lock violation.
DWORD ErrorOfSpawn(int error) { return error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(error); }

// The Windows variables of an environment block (ANSI or UTF-16).
std::vector<std::pair<std::u16string, std::u16string>> ParseEnvironment(const void *block, bool unicode) {
  std::vector<std::pair<std::u16string, std::u16string>> vars;
  auto add = [&](std::u16string entry) {
    size_t eq = entry.find(u'=', 1);
    // Entries such as "=C:=C:\x" (the per-drive folders) are no variables.
    if (entry.empty() || entry[0] == u'=' || eq == std::u16string::npos) return;
    vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  };
  if (unicode) {
    for (auto *p = static_cast<const char16_t *>(block); *p; p += WideLength(p) + 1) add(p);
  } else {
    for (auto *p = static_cast<const char *>(block); *p; p += strlen(p) + 1) add(Utf16FromAnsi(p));
  }
  return vars;
}

bool IsCarrier(const char *entry) {
  static const char *const kCarriers[] = {"QUIV_WINDOWS_ENV=",  "QUIV_COMMAND_LINE=",  "QUIV_CURRENT_DIRECTORY=",
                                          "QUIV_SHOW_COMMAND=", kExitFdVariable,       kResumeFdVariable,
                                          kInheritedVariable,   kPriorityClassVariable};
  if (strncmp(entry, "QUIV_ENV_", 9) == 0) return true;
  for (const char *carrier : kCarriers) {
    size_t n = strlen(carrier);
    if (carrier[n - 1] != '=') {
      if (strncmp(entry, carrier, n) == 0 && entry[n] == '=') return true;
    } else if (strncmp(entry, carrier, n) == 0) {
      return true;
    }
  }
  return false;
}

std::string InheritKind(const ObjectRef &object, DWORD access) {
  if (auto pipe = std::dynamic_pointer_cast<PipeEnd>(object)) return pipe->IsReadEnd() ? "r" : "w";
  if (std::dynamic_pointer_cast<CFileObject>(object)) {
    std::string kind = "f";
    kind += std::to_string(access);
    return kind;
  }
  return "d";
}

// Everything CreateProcess needs after its arguments were checked.
struct StartRequest {
  ProgramFile program;
  std::u16string commandLine;
  std::u16string currentDirectory;
  std::string hostDirectory;
  std::vector<std::pair<std::u16string, std::u16string>> variables;
  int stdFds[3] = {-1, -1, -1};
  bool inherit = false;
  bool suspended = false;
  DWORD priorityClass = 0;
  int showCommand = -1;
};

struct Inherited {
  DWORD handle;
  int fd;
  std::string kind;
  int childFd = -1;  // a standard descriptor when the handle is also one
};

DWORD Spawn(const StartRequest &request, pid_t *pid, int *exitRead, int *resumeWrite) {
  std::vector<Inherited> inherited;
  if (request.inherit)
    ForEachHandle([&](const HandleInfo &info) {
      if (!(info.flags & HANDLE_FLAG_INHERIT)) return;
      auto io = std::dynamic_pointer_cast<IoObject>(info.object);
      int fd = io ? io->HostDescriptor() : -1;
      if (fd >= 0) inherited.push_back({HandleToValue(info.handle), fd, InheritKind(info.object, info.access)});
    });

  int exitPipe[2], resumePipe[2] = {-1, -1};
  if (pipe2(exitPipe, O_CLOEXEC) != 0) return ERROR_TOO_MANY_OPEN_FILES;
  if (request.suspended && pipe2(resumePipe, O_CLOEXEC) != 0) {
    close(exitPipe[0]);
    close(exitPipe[1]);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);

  // Every descriptor the child gets is first copied above all of them, then
  // placed: 0-2 the standard handles, 3 on the exit pipe, the resume pipe,
  // the inherited handles; nothing else stays open.
  std::vector<int> sources;
  for (int fd : request.stdFds) sources.push_back(fd >= 0 ? fd : null);
  sources.push_back(exitPipe[1]);
  if (request.suspended) sources.push_back(resumePipe[0]);
  // A handle that is also a standard handle is that descriptor in the
  // child, so that closing it there closes the standard stream.
  for (Inherited &h : inherited)
    for (int k = 0; k < 3 && h.childFd < 0; ++k)
      if (request.stdFds[k] == h.fd) h.childFd = k;
  for (const Inherited &h : inherited)
    if (h.childFd < 0) sources.push_back(h.fd);
  int high = 3;
  for (int fd : sources) high = std::max(high, fd + 1);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (size_t i = 0; i < sources.size(); ++i) posix_spawn_file_actions_adddup2(&actions, sources[i], high + int(i));
  for (size_t i = 0; i < sources.size(); ++i) posix_spawn_file_actions_adddup2(&actions, high + int(i), int(i));
  posix_spawn_file_actions_addclosefrom_np(&actions, int(sources.size()));
  if (!request.hostDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.hostDirectory.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The environment: the host's own variables without the carriers of this
  // process, then the child's carriers.
  std::vector<std::string> env;
  for (char **e = environ; e && *e; ++e)
    if (!IsCarrier(*e)) env.emplace_back(*e);
  env.emplace_back("QUIV_WINDOWS_ENV=1");
  for (const auto &[name, value] : request.variables)
    env.push_back("QUIV_ENV_" + Utf8FromUtf16(name) + "=" + Utf8FromUtf16(value));
  env.push_back("QUIV_COMMAND_LINE=" + Utf8FromUtf16(request.commandLine));
  env.push_back("QUIV_CURRENT_DIRECTORY=" + Utf8FromUtf16(request.currentDirectory));
  if (request.showCommand >= 0) env.push_back("QUIV_SHOW_COMMAND=" + std::to_string(request.showCommand));
  if (request.priorityClass) env.push_back(std::string(kPriorityClassVariable) + "=" + std::to_string(request.priorityClass));
  env.push_back(std::string(kExitFdVariable) + "=3");
  int next = 4;
  if (request.suspended) env.push_back(std::string(kResumeFdVariable) + "=" + std::to_string(next++));
  if (!inherited.empty()) {
    std::string list;
    for (const Inherited &h : inherited) {
      if (!list.empty()) list += ';';
      list += std::to_string(h.handle) + ":" + std::to_string(h.childFd >= 0 ? h.childFd : next++) + ":" + h.kind;
    }
    env.push_back(std::string(kInheritedVariable) + "=" + list);
  }
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> args;
  for (const std::u16string &arg : SplitCommandLine(request.commandLine)) args.push_back(Utf8FromUtf16(arg));
  if (args.empty()) args.push_back(request.program.host);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int rc = posix_spawn(pid, request.program.host.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (null >= 0) close(null);
  close(exitPipe[1]);
  if (request.suspended) close(resumePipe[0]);
  if (rc != 0) {
    close(exitPipe[0]);
    if (request.suspended) close(resumePipe[1]);
    return ErrorOfSpawn(rc);
  }
  *exitRead = exitPipe[0];
  *resumeWrite = resumePipe[1];
  return ERROR_SUCCESS;
}

int HostDescriptorOf(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return -1;
  ObjectRef object = ReferenceHandle(handle);
  auto io = std::dynamic_pointer_cast<IoObject>(object);
  return io ? io->HostDescriptor() : -1;
}

BOOL CreateProcessCommon(LPCWSTR applicationName, std::u16string commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                         LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                         const void *environment, bool unicodeEnvironment, LPCWSTR currentDirectory, DWORD startupFlags,
                         WORD showWindow, const HANDLE stdHandles[3], LPPROCESS_INFORMATION information) {
  if (!information) return Fail(ERROR_INVALID_PARAMETER);
  StartRequest request;
  DWORD error = FindProgram(applicationName, commandLine, &request.program);
  if (error != ERROR_SUCCESS) return Fail(error);
  request.commandLine = std::move(commandLine);

  if (currentDirectory) {
    std::u16string full;
    HostMapping mapping;
    struct stat st;
    if (!FullWindowsPath(WideArg(currentDirectory), &full) || MapPath(full, &mapping) != ERROR_SUCCESS || !mapping.exists ||
        stat(mapping.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return Fail(ERROR_DIRECTORY);
    while (full.size() > 3 && full.back() == u'\\') full.pop_back();
    request.currentDirectory = full;
    request.hostDirectory = mapping.host;
  } else {
    request.currentDirectory = CurrentDirectoryPath();
    HostMapping mapping;
    if (MapPath(request.currentDirectory, &mapping) == ERROR_SUCCESS && mapping.exists) request.hostDirectory = mapping.host;
  }
  request.variables = environment ? ParseEnvironment(environment, unicodeEnvironment) : EnvironmentVariables();

  for (int i = 0; i < 3; ++i) {
    static const DWORD kWhich[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE h = (startupFlags & STARTF_USESTDHANDLES) ? stdHandles[i] : CurrentStdHandle(kWhich[i]);
    request.stdFds[i] = HostDescriptorOf(h);
  }
  request.inherit = inheritHandles != FALSE;
  request.suspended = (creationFlags & CREATE_SUSPENDED) != 0;
  request.priorityClass = ValidPriorityClass(creationFlags);
  if (startupFlags & STARTF_USESHOWWINDOW) request.showCommand = showWindow;

  pid_t pid = 0;
  int exitRead = -1, resumeWrite = -1;
  error = Spawn(request, &pid, &exitRead, &resumeWrite);
  if (error != ERROR_SUCCESS) return Fail(error);
  int pidfd = pidfd_open(pid, 0);
  if (pidfd < 0) {
    // Cannot happen for a child nobody has reaped; keep the start failing
    // cleanly rather than losing track of it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(exitRead);
    if (resumeWrite >= 0) close(resumeWrite);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  DWORD priorityClass = request.priorityClass ? request.priorityClass : NORMAL_PRIORITY_CLASS;
  if (priorityClass != NORMAL_PRIORITY_CLASS) setpriority(PRIO_PROCESS, pid, NiceOfClass(priorityClass));

  auto process = std::make_shared<ProcessObject>(pid, pidfd, exitRead, resumeWrite, true, priorityClass);
  process->StartWatch();
  auto thread = std::make_shared<ChildMainThread>(process);
  DWORD pflags = processAttributes && processAttributes->bInheritHandle ? HANDLE_FLAG_INHERIT : 0;
  DWORD tflags = threadAttributes && threadAttributes->bInheritHandle ? HANDLE_FLAG_INHERIT : 0;
  HANDLE hProcess = InsertHandle(process, PROCESS_ALL_ACCESS, pflags);
  HANDLE hThread = hProcess ? InsertHandle(thread, THREAD_ALL_ACCESS, tflags) : nullptr;
  if (!hThread) {
    process->Terminate(1);
    if (hProcess) CloseHandle(hProcess);
    return FALSE;
  }
  information->hProcess = hProcess;
  information->hThread = hThread;
  information->dwProcessId = static_cast<DWORD>(pid);
  information->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

}  // namespace

}  // namespace quiv

using namespace quiv;

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  return Guarded(FALSE, [&] {
    if (!lpStartupInfo || (!lpApplicationName && !lpCommandLine)) return Fail(ERROR_INVALID_PARAMETER);
    // Without a command line the child's is the application name, quoted.
    std::u16string line = lpCommandLine ? std::u16string(WideArg(lpCommandLine)) : QuotedName(WideArg(lpApplicationName));
    HANDLE std[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
    return CreateProcessCommon(lpApplicationName, std::move(line), lpProcessAttributes, lpThreadAttributes, bInheritHandles,
                               dwCreationFlags, lpEnvironment, (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0,
                               lpCurrentDirectory, lpStartupInfo->dwFlags, lpStartupInfo->wShowWindow, std, lpProcessInformation);
  });
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  return Guarded(FALSE, [&] {
    if (!lpStartupInfo || (!lpApplicationName && !lpCommandLine)) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string application = WideFromAnsiArg(lpApplicationName);
    std::u16string directory = WideFromAnsiArg(lpCurrentDirectory);
    std::u16string line = lpCommandLine ? Utf16FromAnsi(lpCommandLine) : QuotedName(application);
    HANDLE std[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
    return CreateProcessCommon(lpApplicationName ? application.c_str() : nullptr, std::move(line), lpProcessAttributes,
                               lpThreadAttributes, bInheritHandles, dwCreationFlags, lpEnvironment,
                               (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0,
                               lpCurrentDirectory ? directory.c_str() : nullptr, lpStartupInfo->dwFlags,
                               lpStartupInfo->wShowWindow, std, lpProcessInformation);
  });
}

UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
  return Guarded<UINT>(0, [&]() -> UINT {
    if (!lpCmdLine) return 0;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(uCmdShow);
    std::string line = lpCmdLine;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return 33;
    }
    // Failures below 32 are the error itself; a bad program is ERROR_BAD_FORMAT.
    DWORD error = GetLastError();
    if (error == ERROR_BAD_EXE_FORMAT) return ERROR_BAD_FORMAT;
    return error < 32 ? error : 0;
  });
}
