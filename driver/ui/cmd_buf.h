// The DEVMODE command block: another program asks the driver, through
// DocumentProperties, to read, set or enumerate one setting.
#pragma once

#include <windows.h>
#include <winddiui.h>

#include "driver_devmode.h"

class CDatFile;

// Runs the command of the input's block against the model data (prepared
// for the input) and the printer's data: reads the request and the current
// settings from the input, writes the answer and the changed settings into
// the output. Does nothing when either DEVMODE is missing or not this
// driver's, or when the input's command is 0. Input and output may be the
// same DEVMODE.
void ProcessCmdBuf(DEVMODEW *pIn, DEVMODEW *pOut, CDatFile *pDat, HANDLE hPrinter);

// The non-interactive path of DocumentProperties.
LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER pHeader);
