/* Safe string functions: the result codes the system uses. */
#ifndef QUIV_STRSAFE_H
#define QUIV_STRSAFE_H

#include "winerror.h"

#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026L)

#endif
