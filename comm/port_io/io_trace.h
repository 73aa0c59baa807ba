// Diagnostic lines of the port I/O library, filtered by level against a
// threshold fixed when the library is built (KVIO_TRACE_THRESHOLD, 0 in
// every deliverable: no line is written). A line is written when its level
// is at most the threshold.
#pragma once

#include <windows.h>

#ifndef KVIO_TRACE_THRESHOLD
#define KVIO_TRACE_THRESHOLD 0
#endif

enum IoTraceLevel : BYTE {
  IoTraceLevel_Error = 1,  // the text begins and ends with "***"
  IoTraceLevel_Info = 2,
  IoTraceLevel_Flow = 4,  // entry and exit of a function
};

// Formats into a 252-byte line (longer output is cut), adds a newline
// unless the text ends with one, and writes it with OutputDebugStringA.
void IoTrace(BYTE level, const char *format, ...);

// The same with the threshold given, for a diagnostic build's behaviour.
void IoTraceWithThreshold(BYTE threshold, BYTE level, const char *format, va_list args);
