// The graphics driver module: its one export, DrvEnableDriver, lives in
// the driver's library; this unit makes the DLL of it.
#include "drawrec.h"

// The linker keeps the library's DrvEnableDriver for the export table.
extern "C" PFN_DrvEnableDriver const g_pfnDrvEnableDriver = DrvEnableDriver;
