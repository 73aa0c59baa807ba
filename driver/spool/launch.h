// Starting the print engine or the previewer, and the return path that
// brings the engine's printer-ready data back to the printer.
#pragma once

#include <windows.h>

#include "job_context.h"

// Starts the rendering program once per job; sets the engine-start event.
BOOL StartRenderer(JOB_CONTEXT *ctx, BOOL bPreviewRequested);
// Ends the job's return path: a thread still waiting is released, the
// wait for it is bounded, and the events and the engine's handles close.
void EndReturnPath(JOB_CONTEXT *ctx);
// Loads the optional test hook, once per process.
void LoadTestHookOnce();
