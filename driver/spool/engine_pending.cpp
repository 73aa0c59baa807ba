// Placeholder bodies of the ticket and the launch until they are built:
// each page gets its page record and nothing is started.
#include "launch.h"
#include "ticket.h"

BOOL WritePageStart(JOB_CONTEXT *ctx) { return ctx->pWriter && ctx->pWriter->WriteRecord(pdl::PDL_PAGE, 0, 0, 0, 0); }

BOOL SyncModelSelection(HANDLE, CDatFile &, const DriverDevMode &) { return FALSE; }

BOOL StartRenderer(JOB_CONTEXT *, BOOL) { return FALSE; }

void EndReturnPath(JOB_CONTEXT *) {}

void LoadTestHookOnce() {}
