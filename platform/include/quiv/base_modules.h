/* Modules: loading, exports, resources. */
#ifndef QUIV_BASE_MODULES_H
#define QUIV_BASE_MODULES_H

#include "../windef.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
WINBASEAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);

#ifdef UNICODE
#define GetModuleHandle GetModuleHandleW
#else
#define GetModuleHandle GetModuleHandleA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
