/* The Windows API of the platform layer: the subset the system uses. */
#ifndef QUIV_WINDOWS_H
#define QUIV_WINDOWS_H

#include "windef.h"
#include "winnt.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "winreg.h"
#include "winver.h"
#include "winsvc.h"
#include "winuser.h"
#include "wingdi.h"

#endif
