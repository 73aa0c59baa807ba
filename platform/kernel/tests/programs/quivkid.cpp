// A child for the process tests. The first argument names what to do:
//   exit N                 ends with exit code N (ExitProcess)
//   return N               returns N from main
//   cmdline                writes GetCommandLineA to standard output
//   args                   writes each argument on its own line
//   print TEXT             writes TEXT to the standard output handle
//   env NAME               writes the variable's value, or <none>
//   cwd                    writes the current folder
//   handle H TEXT          writes TEXT to inherited handle H and closes it
//   isvalid H              exit 0 when H is a valid handle in this process
//   echo                   copies standard input to standard output
//   chunks N TEXT          writes TEXT N times, one write each
//   hold-mutex M READY     owns named mutex M, sets event READY, sleeps
//   hold-device NAME READY opens device \\.\NAME, sets event READY, sleeps
//   single M GO DONE       single instance: waits for GO, creates mutex M
//                          owned; exit 2 when it existed, else waits for
//                          DONE and exits 1
//   set-event E            sets named event E
//   wait-event E MS        exit 0 when named event E is signaled in time
//   pingpong N A B         N times: waits for event A, sets event B
//   sleep MS               sleeps
//   append FILE READY NEXT COUNT
//                          COUNT times: appends a line to FILE, sets READY,
//                          waits for NEXT
//   mapping NAME           writes the text at the start of named mapping NAME
//   priority               writes the priority class and thread priority
//   close-output MS        writes "bye", closes its standard output handle,
//                          then sleeps MS before it ends
//   types                  writes the file types of its standard handles
//   map-loop NAME MS       for MS milliseconds: creates named mapping NAME
//                          of memory, writes through a view, closes it
//   churn MS               for MS milliseconds: creates, opens and closes
//                          named mutexes, events and semaphores
//   hold-mapping NAME KB HOW
//                          creates named mapping NAME of KB KiB, then ends
//                          as HOW says: return, exit or wait (writes
//                          "ready" and sleeps)
//   delete-on-close FILE READY HOW
//                          opens FILE with FILE_FLAG_DELETE_ON_CLOSE, sets
//                          event READY, then ends as HOW says
//   add-atom NAME          adds global atom NAME
//   find-atom NAME         exit 0 when global atom NAME exists
//   create-mutex NAME      exit 0 when named mutex NAME could be created,
//                          else the error

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

void Out(const char *text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

HANDLE OpenNamedEvent(const char *name) { return OpenEventA(EVENT_ALL_ACCESS, FALSE, name); }

int Wait(HANDLE h, DWORD ms) { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0 ? 0 : 1; }

// Ends the process as a test asks: return from main, ExitProcess, or
// writing "ready" and waiting to be killed.
int End(const char *how) {
  if (!strcmp(how, "exit")) ExitProcess(0);
  if (!strcmp(how, "wait")) {
    Out("ready");
    Sleep(INFINITE);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 100;
  const char *what = argv[1];
  auto arg = [&](int i) -> const char * { return i < argc ? argv[i] : ""; };
  if (!strcmp(what, "exit")) ExitProcess(static_cast<UINT>(strtoul(arg(2), nullptr, 0)));
  if (!strcmp(what, "return")) return static_cast<int>(strtoul(arg(2), nullptr, 0));
  if (!strcmp(what, "cmdline")) {
    Out(GetCommandLineA());
    return 0;
  }
  if (!strcmp(what, "args")) {
    for (int i = 0; i < argc; ++i) {
      Out(argv[i]);
      Out("\n");
    }
    return 0;
  }
  if (!strcmp(what, "print")) {
    Out(arg(2));
    return 0;
  }
  if (!strcmp(what, "env")) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(arg(2), value, sizeof value);
    Out(n ? value : "<none>");
    return 0;
  }
  if (!strcmp(what, "cwd")) {
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof dir, dir);
    Out(dir);
    return 0;
  }
  if (!strcmp(what, "handle")) {
    HANDLE h = reinterpret_cast<HANDLE>(strtoull(arg(2), nullptr, 0));
    DWORD written;
    BOOL ok = WriteFile(h, arg(3), static_cast<DWORD>(strlen(arg(3))), &written, nullptr);
    CloseHandle(h);
    return ok ? 0 : 1;
  }
  if (!strcmp(what, "isvalid")) {
    DWORD flags;
    return GetHandleInformation(reinterpret_cast<HANDLE>(strtoull(arg(2), nullptr, 0)), &flags) ? 0 : 1;
  }
  if (!strcmp(what, "echo")) {
    char buffer[4096];
    DWORD n, written;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n)
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), buffer, n, &written, nullptr);
    return 0;
  }
  if (!strcmp(what, "chunks")) {
    for (long i = strtol(arg(2), nullptr, 10); i > 0; --i) Out(arg(3));
    return 0;
  }
  if (!strcmp(what, "hold-mutex")) {
    HANDLE m = CreateMutexA(nullptr, TRUE, arg(2));
    if (!m) return 1;
    SetEvent(OpenNamedEvent(arg(3)));
    Sleep(INFINITE);
  }
  if (!strcmp(what, "hold-device")) {
    std::string path = std::string("\\\\.\\") + arg(2);
    HANDLE d = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (d == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    SetEvent(OpenNamedEvent(arg(3)));
    Sleep(INFINITE);
  }
  if (!strcmp(what, "single")) {
    if (Wait(OpenNamedEvent(arg(3)), 30000)) return 3;
    HANDLE m = CreateMutexA(nullptr, TRUE, arg(2));
    if (!m) return 4;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    if (Wait(OpenNamedEvent(arg(4)), 30000)) return 5;
    ReleaseMutex(m);
    return 1;
  }
  if (!strcmp(what, "set-event")) return SetEvent(OpenNamedEvent(arg(2))) ? 0 : 1;
  if (!strcmp(what, "wait-event")) return Wait(OpenNamedEvent(arg(2)), strtoul(arg(3), nullptr, 10));
  if (!strcmp(what, "pingpong")) {
    HANDLE a = OpenNamedEvent(arg(3)), b = OpenNamedEvent(arg(4));
    if (!a || !b) return 1;
    for (long i = strtol(arg(2), nullptr, 10); i > 0; --i) {
      if (WaitForSingleObject(a, INFINITE) != WAIT_OBJECT_0) return 2;
      SetEvent(b);
    }
    return 0;
  }
  if (!strcmp(what, "sleep")) {
    Sleep(strtoul(arg(2), nullptr, 10));
    return 0;
  }
  if (!strcmp(what, "append")) {
    HANDLE ready = OpenNamedEvent(arg(3)), next = OpenNamedEvent(arg(4));
    for (long i = 0; i < strtol(arg(5), nullptr, 10); ++i) {
      HANDLE f = CreateFileA(arg(2), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) return 1;
      SetFilePointer(f, 0, nullptr, FILE_END);
      char line[32];
      snprintf(line, sizeof line, "line %ld\n", i);
      DWORD written;
      WriteFile(f, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
      CloseHandle(f);
      SetEvent(ready);
      if (Wait(next, 30000)) return 2;
    }
    return 0;
  }
  if (!strcmp(what, "mapping")) {
    HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, arg(2));
    const char *view = m ? static_cast<const char *>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (!view) return 1;
    Out(view);
    return 0;
  }
  if (!strcmp(what, "priority")) {
    char text[64];
    snprintf(text, sizeof text, "%lu %d", static_cast<unsigned long>(GetPriorityClass(GetCurrentProcess())),
             GetThreadPriority(GetCurrentThread()));
    Out(text);
    return 0;
  }
  if (!strcmp(what, "close-output")) {
    Out("bye");
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    Sleep(strtoul(arg(2), nullptr, 10));
    return 0;
  }
  if (!strcmp(what, "types")) {
    char text[64];
    snprintf(text, sizeof text, "%lu %lu %lu", static_cast<unsigned long>(GetFileType(GetStdHandle(STD_INPUT_HANDLE))),
             static_cast<unsigned long>(GetFileType(GetStdHandle(STD_OUTPUT_HANDLE))),
             static_cast<unsigned long>(GetFileType(GetStdHandle(STD_ERROR_HANDLE))));
    Out(text);
    return 0;
  }
  if (!strcmp(what, "map-loop")) {
    DWORD end = GetTickCount() + strtoul(arg(3), nullptr, 10);
    for (unsigned round = 0; GetTickCount() < end; ++round) {
      HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, arg(2));
      if (!m) return 10 + static_cast<int>(GetLastError() % 50);
      auto *view = static_cast<unsigned char *>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
      if (!view) return 2;
      view[round % 65536] = static_cast<unsigned char>(round);
      UnmapViewOfFile(view);
      CloseHandle(m);
    }
    return 0;
  }
  if (!strcmp(what, "churn")) {
    DWORD end = GetTickCount() + strtoul(arg(2), nullptr, 10);
    char name[32];
    for (unsigned round = 0; GetTickCount() < end; ++round) {
      snprintf(name, sizeof name, "churn-%u", round % 7);
      HANDLE a = CreateMutexA(nullptr, FALSE, name);
      snprintf(name, sizeof name, "churn-e%u", round % 5);
      HANDLE b = CreateEventA(nullptr, TRUE, FALSE, name);
      HANDLE c = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
      snprintf(name, sizeof name, "churn-s%u", round % 3);
      HANDLE d = CreateSemaphoreA(nullptr, 1, 1, name);
      if (!a || !b || !c || !d) return 1;
      CloseHandle(a);
      CloseHandle(c);
      CloseHandle(b);
      CloseHandle(d);
    }
    return 0;
  }
  if (!strcmp(what, "hold-mapping")) {
    DWORD size = strtoul(arg(3), nullptr, 10) * 1024;
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, arg(2));
    auto *view = m ? static_cast<char *>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (!view) return 1;
    view[0] = 'x';
    return End(arg(4));
  }
  if (!strcmp(what, "delete-on-close")) {
    HANDLE f = CreateFileA(arg(2), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    SetEvent(OpenNamedEvent(arg(3)));
    return End(arg(4));
  }
  if (!strcmp(what, "add-atom")) return GlobalAddAtomA(arg(2)) ? 0 : 1;
  if (!strcmp(what, "find-atom")) return GlobalFindAtomA(arg(2)) ? 0 : 1;
  if (!strcmp(what, "create-mutex")) return CreateMutexA(nullptr, FALSE, arg(2)) ? 0 : static_cast<int>(GetLastError());
  return 100;
}
