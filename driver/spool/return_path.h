// What the launch and the return-path threads share.
#pragma once

#include <windows.h>

#include "launch.h"

struct JOB_CONTEXT;

// A return-path thread's start: its job and the pipe's sizes.
struct ReturnThreadStart {
  JOB_CONTEXT *ctx;
  ReturnPipeSizes sizes;
};

inline bool IsHeld(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// True when the process has ended, or there is none.
bool EngineEnded(HANDLE process);

// Deletes the return files "<base>.%X*" for every hexadecimal digit; does
// nothing without a base.
void DeleteReturnFiles(LPCWSTR pszBase);
