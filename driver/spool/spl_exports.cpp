// The spooler-side entries: the spooler hands the DLL every job of the
// printer through them. Each entry catches whatever its work throws and
// gives its failure value.
#include "spoolside.h"

#include "job_context.h"
#include "launch.h"
#include "record_intake.h"

namespace {

template <class Result, class Body>
Result Guarded(Result failure, Body body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

JOB_CONTEXT *Job(HANDLE hDriver) { return static_cast<JOB_CONTEXT *>(hDriver); }

// Nobody reads the segments of a job that failed or whose reader never
// started: they go with it.
bool SegmentsUnread(const JOB_CONTEXT *ctx) {
  return !ctx->bEngineStarted || !ctx->bDocumentEnded || (ctx->dwFlags & JOB_ABORTED);
}

}  // namespace

extern "C" {

HANDLE WINAPI DrvSplStartDoc(HANDLE hPrinter, DWORD JobId) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    std::unique_ptr<JOB_CONTEXT> ctx = NewJobContext(hPrinter, JobId);
    auto writer = std::make_unique<PdlWriter>();
    HANDLE file = writer->CreateSegmentFile(ctx->szSpoolPath);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (!writer->WriteHeader(file)) {
      writer->Release();
      writer->DeleteSegments();
      return nullptr;
    }
    // The return-path names come from the first segment's path without
    // its extension, which the engine derives from its command line too.
    lstrcpynW(ctx->szReturnBase, ReturnPathBase(ctx->szSpoolPath).c_str(), MAX_PATH);
    ctx->pWriter = writer.release();
    return ctx.release();
  });
}

BOOL WINAPI DrvSplStartPage(HANDLE hDriver) { return hDriver != nullptr; }

BOOL WINAPI DrvSplWritePrinter(HANDLE hDriver, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (pcWritten) *pcWritten = 0;
    if (!hDriver || !pcWritten) return FALSE;
    LoadTestHookOnce();
    JOB_CONTEXT *ctx = Job(hDriver);
    try {
      return CollectWrite(ctx, pBuf, cbBuf, pcWritten);
    } catch (...) {
      // A group that could not be kept (no memory for a copy) is lost,
      // and with it the job.
      ReleasePieces(ctx);
      ctx->dwFlags |= JOB_ABORTED;
      *pcWritten = 0;
      return FALSE;
    }
  });
}

BOOL WINAPI DrvSplEndPage(HANDLE hDriver) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    JOB_CONTEXT *ctx = Job(hDriver);
    return ctx && ctx->pWriter && ctx->pWriter->WriteRecord(pdl::PDL_ENDPAGE, 0, 0, 0, 0);
  });
}

VOID WINAPI DrvSplEndDoc(HANDLE hDriver) {
  Guarded<int>(0, [&]() -> int {
    JOB_CONTEXT *ctx = Job(hDriver);
    if (!ctx) return 0;
    // PDL_ENDDOC completes the last segment; a document that cannot be
    // ended is not printed.
    if (ctx->pWriter && ctx->pWriter->WriteRecord(pdl::PDL_ENDDOC, 0, 0, 0, 0))
      ctx->bDocumentEnded = TRUE;
    else
      ctx->dwFlags |= JOB_ABORTED;
    // Nothing renders a job that was aborted or whose first segment is gone.
    if (!(ctx->dwFlags & JOB_ABORTED) && GetFileAttributesW(ctx->szSpoolPath) != INVALID_FILE_ATTRIBUTES)
      StartRenderer(ctx, ctx->devMode.PreviewRequested != 0);
    ctx->brushes.clear();
    return 0;
  });
}

BOOL WINAPI DrvSplAbort(HANDLE hDriver) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (hDriver) Job(hDriver)->dwFlags |= JOB_ABORTED;
    return TRUE;
  });
}

VOID WINAPI DrvSplClose(HANDLE hDriver) {
  Guarded<int>(0, [&]() -> int {
    std::unique_ptr<JOB_CONTEXT> ctx(Job(hDriver));
    if (!ctx) return 0;
    // The current segment is closed as it stands: without PDL_ENDDOC it
    // stays incomplete. The released writer still knows the segments.
    std::unique_ptr<PdlWriter> writer(ctx->pWriter);
    if (writer) writer->Release();
    // A job that will not be finished loses its segments first, so an
    // engine reading them ends at once instead of waiting for more.
    if ((ctx->dwFlags & JOB_ABORTED) || !ctx->bDocumentEnded) DeleteJobSegments(ctx.get());
    EndReturnPath(ctx.get());
    if (SegmentsUnread(ctx.get())) DeleteJobSegments(ctx.get());
    ctx->pWriter = nullptr;
    ReleasePieces(ctx.get());
    return 0;
  });
}

}  // extern "C"
