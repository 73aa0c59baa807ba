// Helpers the DEVMODE, command block and capability code share.
#pragma once

#include <windows.h>

#include "driver_devmode.h"

class CDatFile;

// Smallest public part that holds dmFields.
#define MIN_PUBLIC_SIZE (offsetof(DEVMODEW, dmFields) + sizeof(DWORD))

// Copies a DEVMODE into the form of another: the common public part, and
// the private part when the source carries this driver's; a target whose
// private part is not this driver's then gets the defaults for the
// printer. The target keeps its dmSize, dmDriverVersion and dmDriverExtra.
bool ConvertDevModeForm(const DEVMODEW *pIn, DEVMODEW *pOut, LPCWSTR pszPrinter);

// A boolean model key that reads as true.
bool ModelFlag(CDatFile &dat, LPCWSTR pszKey);
// The automatic duplex unit is there: printer data "QuivEnableAutoDuplexer"
// or, when it cannot be read, the model key "SupportAutoDuplex". pValue
// gets the value as stored (or the model's 0/1).
bool AutoDuplexUnitPresent(CDatFile &dat, HANDLE hPrinter, LONG *pValue);
// Unit present, current media capable, the paper selected and capable.
bool AutoDuplexAllowed(CDatFile &dat, HANDLE hPrinter, LONG nPaper);
