// Starting the job's renderer (the print engine the model data names, or
// the previewer) and the return path that brings the engine's
// printer-ready data back to the printer: packets on the engine's standard
// output through a pipe, or in numbered return files.
#pragma once

#include <windows.h>

#include <string>

#include "test_hook.h"

class CDatFile;
struct JOB_CONTEXT;

// Called once the ticket is written: creates the events and, when the
// model data's "ReroutePRD" is on, starts the return-path thread ("ReroutePipe"
// picks the pipe, else the return files).
BOOL StartReturnPath(JOB_CONTEXT *ctx, CDatFile &dat);

// Starts the renderer once per job: after the first page when the job can
// print while it spools, and from DrvSplEndDoc. A start that fails before
// the document has ended is tried again at its end; the last try releases
// the return-path thread whatever its outcome.
BOOL StartRenderer(JOB_CONTEXT *ctx, BOOL bPreviewRequested);

// From DrvSplClose, after the segment writer was released: releases a
// return-path thread still waiting for a start, waits for it (ending an
// engine that makes no progress), removes what is left of a job that did
// not print, and closes the events and the engine's handles.
void EndReturnPath(JOB_CONTEXT *ctx);

// --- the parts, for their tests ------------------------------------------

// The pipe's size, the packet size and the flow-control water marks.
struct ReturnPipeSizes {
  LONG pipe;
  LONG packet;
  LONG high;
  LONG low;
};
// From the model data's "ReroutePipeSize" and "PRDPktSizeNT" (KB; a
// missing key takes its default, 512 and 63).
ReturnPipeSizes PipeSizesFor(const LONG *pipeKb, const LONG *packetKb);

// The IDX segment's full path without its extension.
std::u16string ReturnPathBase(LPCWSTR pszSpoolPath);
// The flow-control event's name: the base's last component and ".PDL",
// upper-cased.
std::u16string FlowEventName(LPCWSTR pszBase);
// "<driver dir>\3\<program>" on Windows 2000 (\2\ on NT 4.0), quoted,
// then the spool file and the model data file, each quoted.
std::u16string RendererCommandLine(LPCWSTR pszDriverDir, bool bNt, DWORD dwMajor, LPCWSTR pszProgram, LPCWSTR pszSpoolPath,
                                   LPCWSTR pszDataFile);
// Deletes every file the pattern finds, in the pattern's folder.
void DeleteMatching(LPCWSTR pszPattern);

// The return-path threads (their parameter is the job context).
DWORD WINAPI PipeReturnThread(LPVOID pContext);
DWORD WINAPI FileReturnThread(LPVOID pContext);
