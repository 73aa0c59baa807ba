// The print job path inside the spooler: what the printer calls and the
// job queries need of it.
#pragma once

#include <windows.h>

#include <string>

namespace quiv::spool {

class PrinterHandle;

// Ends the document still open on a handle that is being closed.
void EndDocumentOnClose(PrinterHandle &handle);

// Sends the printer's waiting jobs to its port in this process, while the
// port is free and the jobs are not held; a printer waiting to be deleted
// goes once none of its jobs is left unfinished.
void Despool(const std::u16string &printer);

// Deletes a stored printer: at once (its printed jobs with it) when none of
// its jobs is waiting, spooling or printing; otherwise it is marked
// PRINTER_STATUS_PENDING_DELETION, takes no new job, and goes when the last
// of them ends. A Windows error code.
DWORD DeletePrinterWhenDone(const std::u16string &printer);

// True when the stored printer is paused.
bool PrinterPaused(const std::u16string &printer);

// Deletes a job: at once when no process holds it, else marks it deleting
// for its holder. False when there is no such job.
bool DeleteJob(DWORD id);

}  // namespace quiv::spool
