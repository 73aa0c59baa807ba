// The job context's set-up and the writer's release.
#include "job_context.h"

#include <cstring>

// Builds a job's context in its idle state and later takes the job's output apart, with the null
// writer and the empty spool path marking what there is nothing to release or delete.
HINSTANCE g_hSpoolsideModule = nullptr;

std::unique_ptr<JOB_CONTEXT> NewJobContext(HANDLE hPrinter, DWORD dwJobId) {
  auto ctx = std::make_unique<JOB_CONTEXT>();
  ctx->dwFlags = 0;
  memset(&ctx->devMode, 0, sizeof ctx->devMode);
  ctx->records.count = 0;
  ctx->records.cursorPiece = ctx->records.cursorPos = 0;
  ctx->records.chunksExpected = 0;
  ctx->records.bGroupEndTaken = FALSE;
  ctx->bFontsListed = FALSE;
  ctx->szSpoolPath[0] = 0;
  ctx->szReturnBase[0] = 0;
  ctx->pWriter = nullptr;
  ctx->bDocumentEnded = FALSE;
  ctx->bEngineStarted = FALSE;
  ctx->hEngineStartEvent = nullptr;
  // EndReturnPath later stores null in these handles, so both values mean none; test them with
  // IsHeld.
  ctx->hEngineProcess = INVALID_HANDLE_VALUE;
  ctx->hEngineThread = INVALID_HANDLE_VALUE;
  ctx->hPrinter = hPrinter;
  ctx->hReturnThread = INVALID_HANDLE_VALUE;
  ctx->bReroutePrd = FALSE;
  ctx->hPipeReadyEvent = nullptr;
  ctx->hPipeWrite = INVALID_HANDLE_VALUE;
  ctx->dwJobId = dwJobId;
  // StartReturnPath stamps the real tick before it creates the thread, and EndReturnPath measures
  // silence from it.
  ctx->lLastReturnTick = 0;
  ctx->bReturnPathFailed = FALSE;
  return ctx;
}

void ReleaseJobWriter(JOB_CONTEXT *ctx) {
  if (!ctx->pWriter) return;
  ctx->pWriter->Release();
  delete ctx->pWriter;
  // Clearing the pointer makes a second call return early and WritePageStart fail.
  ctx->pWriter = nullptr;
}

void DeleteJobSegments(JOB_CONTEXT *ctx) {
  if (ctx->pWriter) ctx->pWriter->DeleteSegments();
  if (ctx->szSpoolPath[0]) DeleteFileW(ctx->szSpoolPath);
}
