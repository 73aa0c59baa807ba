// EngWritePrinter: a graphics driver's output goes to the job on the
// printer handle GDI gave it, through the spooler's side of the engine.
#include <windows.h>
#include <winddi.h>

#include "quiv/spool/engine_hook.h"

BOOL APIENTRY EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return quiv::spool::EngineWritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}
