// Starting the renderer, and the return path's start and end.
#include "launch.h"

#include <mutex>

#include "job_context.h"
#include "model_data.h"
#include "preview_switch.h"
#include "return_path.h"
#include "spool_info.h"
#include "test_hook.h"
#include "ticket.h"

namespace {

// How long StartRenderer waits for the return thread's pipe.
constexpr DWORD kPipeReadyMs = 60000;
// An engine that sends nothing for this long once its document has ended
// is taken to be stuck, and ended.
constexpr DWORD kStallLimitMs = 60000;
constexpr DWORD kWatchStepMs = 500;
// Exit code given to an engine that had to be ended.
constexpr UINT kEngineEnded = 0xE0;

// The standard handles a renderer is started with are made inheritable one
// start at a time, so that no other job's renderer inherits them.
std::mutex g_inheritLock;

LONG ClampedKb(const LONG *value, LONG fallback, LONG most) {
  LONG kb = value ? *value : fallback;
  return kb < 1 ? 1 : kb > most ? most : kb;
}

void Trace(const std::u16string &text) { g_pfnOutputDebugStringW((u"spoolside: " + text + u"\r\n").c_str()); }

// The renderer could not be started and will not be: the return thread
// is released and finds no engine.
// Everything a job that did not print leaves: its segments and return
// files.
void DeleteJobFiles(JOB_CONTEXT *ctx) {
  DeleteJobSegments(ctx);
  DeleteReturnFiles(ctx->szReturnBase);
}

BOOL GiveUp(JOB_CONTEXT *ctx, const std::u16string &why) {
  Trace(u"no renderer started: " + why);
  if (ctx->bDocumentEnded && IsHeld(ctx->hEngineStartEvent)) SetEvent(ctx->hEngineStartEvent);
  return FALSE;
}

std::u16string DriverDirectory() {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed)) return {};
  return dir;
}

}  // namespace

ReturnPipeSizes PipeSizesFor(const LONG *pipeKb, const LONG *packetKb) {
  ReturnPipeSizes s;
  s.pipe = ClampedKb(pipeKb, 512, 5120) * 1024;
  s.packet = ClampedKb(packetKb, 63, 512) * 1024 + 5;
  s.high = s.pipe - 2 * s.packet;
  s.low = 2 * s.packet;
  if (s.high < s.low) std::swap(s.high, s.low);
  if (s.high <= 0) s.high = static_cast<LONG>(0.85 * s.pipe);
  if (s.pipe < s.low) s.low = static_cast<LONG>(0.2 * s.pipe);
  // A low mark below zero could never be reached, and an engine held back
  // once would wait for ever: such a pipe is let go when it is empty.
  if (s.low < 0) s.low = 0;
  return s;
}

std::u16string ReturnPathBase(LPCWSTR pszSpoolPath) {
  std::u16string path = pszSpoolPath ? pszSpoolPath : u"";
  size_t slash = path.find_last_of(u"\\/:");
  size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::u16string FlowEventName(LPCWSTR pszBase) {
  std::u16string base = pszBase ? pszBase : u"";
  size_t slash = base.find_last_of(u'\\');
  std::u16string name = (slash == std::u16string::npos ? base : base.substr(slash + 1)) + u".PDL";
  CharUpperW(name.data());
  return name;
}

std::u16string RendererCommandLine(LPCWSTR pszDriverDir, bool bNt, DWORD dwMajor, LPCWSTR pszProgram, LPCWSTR pszSpoolPath,
                                   LPCWSTR pszDataFile) {
  std::u16string program = pszDriverDir;
  if (bNt) program += dwMajor == 5 ? u"\\3\\" : u"\\2\\";
  program += pszProgram;
  // The driver folder may hold blanks: the program's path is quoted, so
  // that it is not read as a shorter path and arguments.
  return u"\"" + program + u"\" \"" + pszSpoolPath + u"\" \"" + pszDataFile + u"\"";
}

BOOL StartReturnPath(JOB_CONTEXT *ctx, CDatFile &dat) {
  if (!IsHeld(ctx->hEngineStartEvent)) ctx->hEngineStartEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!IsHeld(ctx->hEngineStartEvent)) return FALSE;
  BOOL reroute = FALSE, pipe = FALSE;
  if (FAILED(dat.GetBoolean(u"ReroutePRD", &reroute))) reroute = FALSE;
  if (FAILED(dat.GetBoolean(u"ReroutePipe", &pipe))) pipe = FALSE;
  if (!reroute || IsHeld(ctx->hReturnThread)) return TRUE;
  auto start = new (std::nothrow) ReturnThreadStart{ctx, {}};
  if (!start) return FALSE;
  LONG pipeKb = 0, packetKb = 0;
  bool hasPipeKb = SUCCEEDED(dat.GetInteger(u"ReroutePipeSize", &pipeKb));
  bool hasPacketKb = SUCCEEDED(dat.GetInteger(u"PRDPktSizeNT", &packetKb));
  start->sizes = PipeSizesFor(hasPipeKb ? &pipeKb : nullptr, hasPacketKb ? &packetKb : nullptr);
  if (pipe) {
    ctx->hPipeReadyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!IsHeld(ctx->hPipeReadyEvent)) {
      delete start;
      return FALSE;
    }
  }
  ctx->lLastReturnTick = static_cast<LONG>(GetTickCount());
  ctx->hReturnThread = CreateThread(nullptr, 0, pipe ? PipeReturnThread : FileReturnThread, start, 0, nullptr);
  if (!IsHeld(ctx->hReturnThread)) {
    ctx->hReturnThread = nullptr;
    delete start;
    return FALSE;
  }
  ctx->bReroutePrd = TRUE;
  return TRUE;
}

BOOL StartRenderer(JOB_CONTEXT *ctx, BOOL bPreviewRequested) {
  if (!ctx) return FALSE;
  if (ctx->bEngineStarted) {
    SetEvent(ctx->hEngineStartEvent);
    return TRUE;
  }
  CDatFile dat;
  if (!SyncModelSelection(ctx->hPrinter, dat, ctx->devMode)) return GiveUp(ctx, u"the model data cannot be read");
  bool preview = bPreviewRequested && IsPrintPreviewerOn(dat);
  WCHAR program[DAT_TEXT_SIZE] = {};
  if (FAILED(dat.GetString(preview ? u"PrintPreviewerName" : u"Print Engine", program)) || !program[0])
    return GiveUp(ctx, u"the model names no program");
  CDriverInfo driver;
  std::u16string driverDir = DriverDirectory();
  if (driverDir.empty() || !driver.Read(ctx->hPrinter) || !driver.Get()->pDataFile)
    return GiveUp(ctx, u"the driver's folder is unknown");
  OsVersion os = CurrentOsVersion();
  std::u16string command =
      RendererCommandLine(driverDir.c_str(), os.nt, os.major, program, ctx->szSpoolPath, driver.Get()->pDataFile);

  // The pipe thread makes the pipe, then sets the pipe-ready event, which
  // goes once it was seen.
  bool pipe = ctx->bReroutePrd && (IsHeld(ctx->hPipeReadyEvent) || IsHeld(ctx->hPipeWrite));
  if (pipe && IsHeld(ctx->hPipeReadyEvent)) {
    if (WaitForSingleObject(ctx->hPipeReadyEvent, kPipeReadyMs) != WAIT_OBJECT_0)
      return GiveUp(ctx, u"the return pipe is not ready");
    CloseHandle(ctx->hPipeReadyEvent);
    ctx->hPipeReadyEvent = nullptr;
  }
  if (pipe && !IsHeld(ctx->hPipeWrite)) return GiveUp(ctx, u"the return pipe could not be made");

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  BOOL created;
  {
    std::lock_guard<std::mutex> hold(g_inheritLock);
    HANDLE inheritable = nullptr;
    if (pipe) {
      // The engine's standard output is the pipe, handed over in its
      // start-up information; this process's own standard output stays.
      if (!DuplicateHandle(GetCurrentProcess(), ctx->hPipeWrite, GetCurrentProcess(), &inheritable, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return GiveUp(ctx, u"the return pipe cannot be handed over");
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      si.hStdOutput = inheritable;
      si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    DWORD priority = preview ? NORMAL_PRIORITY_CLASS : IDLE_PRIORITY_CLASS;
    created =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, priority | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
    if (inheritable) CloseHandle(inheritable);
  }
  if (!created) return GiveUp(ctx, u"cannot start " + command);
  SetThreadPriority(pi.hThread, preview ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_HIGHEST);
  ResumeThread(pi.hThread);
  ctx->hEngineProcess = pi.hProcess;
  ctx->hEngineThread = pi.hThread;
  if (pipe) {
    // The engine holds the only write end now: the pipe ends when it does.
    CloseHandle(ctx->hPipeWrite);
    ctx->hPipeWrite = nullptr;
  }
  ctx->bEngineStarted = TRUE;
  Trace(u"started " + command);
  SetEvent(ctx->hEngineStartEvent);
  return TRUE;
}

void EndReturnPath(JOB_CONTEXT *ctx) {
  if (!ctx) return;
  bool engine = IsHeld(ctx->hEngineProcess);
  if (IsHeld(ctx->hReturnThread)) {
    // A thread still waiting for a start that will not come is released;
    // it finds no engine and ends.
    if (!ctx->bEngineStarted && IsHeld(ctx->hEngineStartEvent)) SetEvent(ctx->hEngineStartEvent);
    while (WaitForSingleObject(ctx->hReturnThread, kWatchStepMs) == WAIT_TIMEOUT) {
      DWORD quiet = GetTickCount() - static_cast<DWORD>(ctx->lLastReturnTick);
      if (engine && quiet > kStallLimitMs && !EngineEnded(ctx->hEngineProcess)) {
        Trace(u"the engine sent nothing for too long and was ended");
        TerminateProcess(ctx->hEngineProcess, kEngineEnded);
        ctx->bReturnPathFailed = TRUE;
      }
    }
    CloseHandle(ctx->hReturnThread);
    ctx->hReturnThread = nullptr;
    // What the engine printed came back through the return path: it has
    // ended or is about to. An engine that failed leaves the job's files.
    DWORD code = STILL_ACTIVE;
    if (engine) {
      WaitForSingleObject(ctx->hEngineProcess, kPipeReadyMs);
      if (!GetExitCodeProcess(ctx->hEngineProcess, &code)) code = STILL_ACTIVE;
    }
    if (!engine || code != 0 || ctx->bReturnPathFailed || (ctx->dwFlags & JOB_ABORTED)) DeleteJobFiles(ctx);
  } else if (!engine || (ctx->dwFlags & JOB_ABORTED)) {
    DeleteJobFiles(ctx);
  }
  for (HANDLE *h :
       {&ctx->hPipeWrite, &ctx->hEngineStartEvent, &ctx->hPipeReadyEvent, &ctx->hEngineProcess, &ctx->hEngineThread}) {
    if (IsHeld(*h)) CloseHandle(*h);
    *h = nullptr;
  }
}
