// Record intake: the graphics driver's writes collected into complete
// groups of the drawing record stream, each group dispatched to its
// converter once its last write has come.
#pragma once

#include <windows.h>

#include "job_context.h"

// One write of the stream (DrvSplWritePrinter). A write that does not end
// a group is kept; one that ends it has the group converted. *pcbWritten
// gets the whole size on success, 1 for a font query answered "not
// present", 0 on failure (the job is then aborted).
BOOL CollectWrite(JOB_CONTEXT *pJob, LPVOID pBuf, DWORD cbBuf, LPDWORD pcbWritten);

// The cursor over the collected pieces. CursorRecord gives the record at
// the cursor when cb bytes of it lie in the current piece, else null.
const BYTE *CursorRecord(const JOB_CONTEXT *pJob, DWORD cb);
// Steps over cb bytes: E_OUTOFMEMORY when that runs past the end of the
// current piece; landing on its end moves to the next piece.
HRESULT AdvanceRecordCursor(JOB_CONTEXT *pJob, DWORD cb);
// TRUE when the cursor has passed the last piece.
BOOL CursorAtEnd(const JOB_CONTEXT *pJob);
// The cursor back at the start of the first piece.
void ResetRecordCursor(JOB_CONTEXT *pJob);
// Drops every piece of the group.
void ReleasePieces(JOB_CONTEXT *pJob);
