// Kernel objects that ReadFile, WriteFile and their kin work on: disk
// files, pipes, devices, standard handles.
#pragma once

#include "quiv/kernel/handles.h"

namespace quiv {

class QUIV_INTERNAL IoObject : public KernelObject {
 public:
  // Both set the last error and return FALSE on failure, as ReadFile and
  // WriteFile do.
  virtual BOOL Read(void *buffer, DWORD toRead, DWORD *read) = 0;
  virtual BOOL Write(const void *buffer, DWORD toWrite, DWORD *written) = 0;
  // FILE_TYPE_DISK, FILE_TYPE_PIPE or FILE_TYPE_CHAR.
  virtual DWORD FileType() const = 0;
  virtual BOOL Flush() { return TRUE; }
  // DeviceIoControl: the buffers as the caller gave them. Objects that are
  // no device refuse every code.
  virtual BOOL Control(DWORD code, void *in, DWORD inSize, void *out, DWORD outSize, DWORD *returned) {
    (void)code, (void)in, (void)inSize, (void)out, (void)outSize;
    *returned = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // The host descriptor behind the object, or -1 (for handing standard
  // handles and inherited handles to a child process).
  virtual int HostDescriptor() const { return -1; }
};

}  // namespace quiv
