// The return-path threads: the engine's packets (a tag byte, a u32 length,
// the payload) read from the pipe on its standard output or from the
// numbered return files, and written to the printer with WritePrinter.
#include "return_path.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "job_context.h"
#include "test_hook.h"

namespace {

// WritePrinter takes at most this much per call.
constexpr DWORD kMostPerWrite = 65535;
constexpr DWORD kFileBufferSize = 524293;
constexpr DWORD kFolderWaitMs = 10000;
constexpr DWORD kRetryMs = 100;
// How long an engine told that the printer refused its data has to end
// before it is ended.
constexpr DWORD kToldLimitMs = 10000;
constexpr UINT kEngineEndedAfterRefusal = 0xE1;

DWORD U32(const BYTE *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

void Progress(JOB_CONTEXT *ctx) { InterlockedExchange(&ctx->lLastReturnTick, static_cast<LONG>(GetTickCount())); }

// The whole buffer to the printer; false when it refuses.
bool ToPrinter(JOB_CONTEXT *ctx, const BYTE *data, DWORD size) {
  while (size > 0) {
    DWORD n = std::min(size, kMostPerWrite), written = 0;
    if (!WritePrinter(ctx->hPrinter, const_cast<BYTE *>(data), n, &written) || written == 0) return false;
    data += written;
    size -= written;
  }
  Progress(ctx);
  return true;
}

// The printer refused data: every application hears of it (the engine
// among them), the engine gets a while to end and is then ended, and the
// job's first spool file goes; the rest of its files go when it closes.
void PrinterRefused(JOB_CONTEXT *ctx, UINT failMessage) {
  g_pfnOutputDebugStringW(u"spoolside: the printer refused the job's data\r\n");
  DWORD recipients = BSM_APPLICATIONS;
  if (failMessage) BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, failMessage, 0, 0);
  if (IsHeld(ctx->hEngineProcess) && WaitForSingleObject(ctx->hEngineProcess, kToldLimitMs) == WAIT_TIMEOUT)
    TerminateProcess(ctx->hEngineProcess, kEngineEndedAfterRefusal);
  ctx->bReturnPathFailed = TRUE;
  DeleteFileW(ctx->szSpoolPath);
}

bool ReadPipe(HANDLE pipe, void *out, DWORD size) {
  BYTE *to = static_cast<BYTE *>(out);
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(pipe, to, size, &got, nullptr) || got == 0) return false;
    to += got;
    size -= got;
  }
  return true;
}

// Reads from a return file that the engine may still be writing: waits
// while nothing has come and the engine runs; an engine that ended may
// still have written the last bytes just before.
bool ReadReturnFile(HANDLE file, void *out, DWORD size, HANDLE engine, DWORD *got) {
  *got = 0;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, out, size, &n, nullptr)) return false;
    if (n > 0) {
      *got = n;
      return true;
    }
    if (EngineEnded(engine)) {
      if (!ReadFile(file, out, size, &n, nullptr) || n == 0) return false;
      *got = n;
      return true;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kRetryMs, QS_ALLINPUT);
  }
}

bool ReadReturnFileWhole(HANDLE file, BYTE *out, DWORD size, HANDLE engine) {
  while (size > 0) {
    DWORD got = 0;
    if (!ReadReturnFile(file, out, size, engine, &got)) return false;
    out += got;
    size -= got;
  }
  return true;
}

std::u16string ReturnFileName(const WCHAR *base, DWORD counter) {
  WCHAR name[MAX_PATH + 8];
  wsprintfW(name, u"%s.%03X", base, counter);
  return name;
}

HANDLE OpenReturnFile(const std::u16string &name) {
  return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool EngineEnded(HANDLE process) {
  DWORD code = 0;
  if (!IsHeld(process) || !GetExitCodeProcess(process, &code)) return true;
  return code != STILL_ACTIVE;
}

void DeleteMatching(LPCWSTR pszPattern) {
  std::u16string pattern = pszPattern ? pszPattern : u"";
  size_t slash = pattern.find_last_of(u"\\/:");
  std::u16string folder = slash == std::u16string::npos ? std::u16string() : pattern.substr(0, slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void DeleteReturnFiles(LPCWSTR pszBase) {
  // Only with a base: an empty one would make the patterns ".0*" ... in
  // the current folder.
  if (!pszBase || !*pszBase) return;
  for (int digit = 0; digit < 16; ++digit) {
    WCHAR pattern[MAX_PATH + 8];
    wsprintfW(pattern, u"%s.%X*", pszBase, digit);
    DeleteMatching(pattern);
  }
}

DWORD WINAPI PipeReturnThread(LPVOID pContext) {
  std::unique_ptr<ReturnThreadStart> start(static_cast<ReturnThreadStart *>(pContext));
  JOB_CONTEXT *ctx = start->ctx;
  const ReturnPipeSizes sizes = start->sizes;
  HANDLE ready = ctx->hPipeReadyEvent;
  UINT failMessage = RegisterWindowMessageW(ctx->szSpoolPath);
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kMostPerWrite]);
  // Neither end is inheritable: the launch hands the engine a copy of the
  // write end alone.
  HANDLE read = nullptr, write = nullptr;
  BOOL piped = CreatePipe(&read, &write, nullptr, static_cast<DWORD>(sizes.pipe));
  if (piped) ctx->hPipeWrite = write;
  HANDLE flow = CreateEventW(nullptr, TRUE, TRUE, FlowEventName(ctx->szReturnBase).c_str());
  SetEvent(ready);
  WaitForSingleObject(ctx->hEngineStartEvent, INFINITE);
  if (!ctx->bEngineStarted) {
    // Nobody will write: the write end goes, and with it the pipe.
    if (IsHeld(ctx->hPipeWrite)) CloseHandle(ctx->hPipeWrite);
    ctx->hPipeWrite = nullptr;
  } else if (buffer && piped && flow) {
    for (;;) {
      // Flow control: the engine holds back while the pipe is nearly full.
      DWORD waiting = 0;
      if (PeekNamedPipe(read, nullptr, 0, nullptr, &waiting, nullptr)) {
        if (static_cast<LONG>(waiting) >= sizes.high)
          ResetEvent(flow);
        else if (static_cast<LONG>(waiting) <= sizes.low)
          SetEvent(flow);
      }
      BYTE tag = 0;
      if (!ReadPipe(read, &tag, 1)) break;
      if (tag == 'D' || tag == 'P') {
        BYTE head[4];
        if (!ReadPipe(read, head, 4)) break;
        DWORD length = U32(head);
        bool ended = false;
        while (length > 0 && !ended) {
          DWORD n = std::min(length, kMostPerWrite);
          if (!ReadPipe(read, buffer.get(), n)) {
            ended = true;
          } else if (!ToPrinter(ctx, buffer.get(), n)) {
            PrinterRefused(ctx, failMessage);
            ended = true;
          }
          length -= n;
        }
        if (ended) break;
      } else if (tag == 'T') {
        BYTE rest[8];
        if (ReadPipe(read, rest, 8) && U32(rest) == 4 && U32(rest + 4) == 1)
          SetJobW(ctx->hPrinter, ctx->dwJobId, 0, nullptr, JOB_CONTROL_DELETE);
        break;
      }
      // Any other byte is skipped.
    }
  }
  if (read) CloseHandle(read);
  if (flow) CloseHandle(flow);
  return 0;
}

DWORD WINAPI FileReturnThread(LPVOID pContext) {
  std::unique_ptr<ReturnThreadStart> start(static_cast<ReturnThreadStart *>(pContext));
  JOB_CONTEXT *ctx = start->ctx;
  UINT failMessage = RegisterWindowMessageW(ctx->szSpoolPath);
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kFileBufferSize]);
  if (!buffer) return 0;
  std::u16string base = ctx->szReturnBase;
  size_t slash = base.find_last_of(u'\\');
  HANDLE watch = INVALID_HANDLE_VALUE;
  if (slash != std::u16string::npos)
    watch = FindFirstChangeNotificationW(base.substr(0, slash + 1).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  WaitForSingleObject(ctx->hEngineStartEvent, INFINITE);
  HANDLE engine = ctx->bEngineStarted ? ctx->hEngineProcess : nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD counter = 0;
  bool firstPage = true;
  while (ctx->bEngineStarted) {
    std::u16string name = ReturnFileName(base.c_str(), counter);
    if (file == INVALID_HANDLE_VALUE) {
      file = OpenReturnFile(name);
      if (file == INVALID_HANDLE_VALUE) {
        // An engine that has ended may have made its last file just
        // before: one more look.
        if (EngineEnded(engine) && (file = OpenReturnFile(name)) == INVALID_HANDLE_VALUE) break;
        if (file == INVALID_HANDLE_VALUE) {
          if (watch != INVALID_HANDLE_VALUE) {
            WaitForSingleObject(watch, kFolderWaitMs);
            FindNextChangeNotification(watch);
          } else {
            Sleep(kRetryMs);
          }
          continue;
        }
      }
    }
    BYTE tag = 0;
    DWORD got = 0;
    if (!ReadReturnFile(file, &tag, 1, engine, &got)) break;
    if (tag == 'T') break;
    if (tag != 'D' && tag != 'P') continue;
    BYTE head[4];
    if (!ReadReturnFileWhole(file, head, 4, engine)) break;
    DWORD length = U32(head);
    bool ended = false;
    while (length > 0 && !ended) {
      DWORD n = std::min(length, kFileBufferSize);
      if (!ReadReturnFileWhole(file, buffer.get(), n, engine)) {
        ended = true;
      } else if (!ToPrinter(ctx, buffer.get(), n)) {
        PrinterRefused(ctx, failMessage);
        ended = true;
      }
      length -= n;
    }
    if (ended) break;
    if (tag == 'P') {
      // The job's first 'P' packet goes on in the same file; every later
      // one ends its file.
      if (firstPage) {
        firstPage = false;
      } else {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        DeleteFileW(name.c_str());
        ++counter;
      }
    }
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteReturnFiles(base.c_str());
  if (watch != INVALID_HANDLE_VALUE) FindCloseChangeNotification(watch);
  return 0;
}
