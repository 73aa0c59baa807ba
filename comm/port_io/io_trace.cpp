/*
 * Drops trace messages above the threshold, formats the rest into a fixed buffer and sends each,
 * ended by a newline, to the debugger output.
 */
#include "io_trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void IoTraceWithThreshold(BYTE threshold, BYTE level, const char *format, va_list args) {
  if (level > threshold) return;
  char line[252];
  int n = vsnprintf(line, sizeof line, format, args);
  if (n < 0) return;
  size_t length = strlen(line);
  if (length == 0 || line[length - 1] != '\n') {
    // The newline takes the last character when the line is full.
    if (length + 1 >= sizeof line) length = sizeof line - 2;
    // In a full line of 251 characters the newline lands at index 250 and the null at 251.
    line[length] = '\n';
    line[length + 1] = '\0';
  }
  OutputDebugStringA(line);
}

void IoTrace(BYTE level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  IoTraceWithThreshold(KVIO_TRACE_THRESHOLD, level, format, args);
  va_end(args);
}
