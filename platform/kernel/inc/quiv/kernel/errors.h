// How the platform's functions report a failure: the Win32 error for a host
// errno value, Fail, which sets the thread's last error and gives the
// function's failure result, and the guard an exported function's body runs
// behind, so that no C++ exception ever reaches a caller.
#pragma once

#include <windows.h>

#include <utility>

#include "quiv/kernel/export.h"

namespace quiv {

// The Win32 error for a host errno value; ERROR_GEN_FAILURE for one that
// has no Windows counterpart.
QUIV_INTERNAL DWORD Win32ErrorFromErrno(int error);

// Sets the thread's last error and gives the failure result:
//   return Fail(ERROR_INVALID_PARAMETER);                       // FALSE
//   return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
template <class Result = BOOL>
Result Fail(DWORD error, Result failure = Result()) {
  SetLastError(error);
  return failure;
}

// TRUE for ERROR_SUCCESS; otherwise FALSE with the last error set.
inline BOOL BoolFromError(DWORD error) { return error == ERROR_SUCCESS ? TRUE : Fail(error); }

// The Win32 error for the exception being handled (call it only inside a
// catch block): ERROR_NOT_ENOUGH_MEMORY for a failed or impossible
// allocation, ERROR_GEN_FAILURE for anything else.
QUIV_INTERNAL DWORD Win32ErrorFromCurrentException() noexcept;

// The edge of an exported function that sets the last error:
//   BOOL WINAPI GetThing(...) {
//     return Guarded(FALSE, [&] { ...; return TRUE; });
//   }
// An exception leaving the body sets the last error it stands for and
// gives the failure result.
template <class Result, class Body>
Result Guarded(Result failure, Body &&body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    SetLastError(Win32ErrorFromCurrentException());
    return failure;
  }
}

// The same edge for the functions that report through their result (the
// registry's LONG and winspool's DWORD statuses); the last error stays as
// it was.
template <class Body>
auto GuardedStatus(Body &&body) noexcept -> decltype(std::forward<Body>(body)()) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return Win32ErrorFromCurrentException();
  }
}

}  // namespace quiv
