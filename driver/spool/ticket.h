// The job ticket: the PDL_JOB record at the start of the first segment,
// written at the first page, and the PDL_PAGE record of every page.
#pragma once

#include <windows.h>

#include "job_context.h"

class CDatFile;

// The start-of-page converter: the ticket on the first page, the page
// record on every page.
BOOL WritePageStart(JOB_CONTEXT *ctx);
// Selects the model data options the DEVMODE names.
BOOL SyncModelSelection(HANDLE hPrinter, CDatFile &dat, const DriverDevMode &dm);
