/*
 * Opens a printer port and carries reads, writes and device controls to the driver behind it.
 * CreateRaw picks the class by the kind of Windows and of port, and returns an object only once
 * its Open has succeeded. One class passes calls straight to its device; the other gets a port
 * handle from the VxD in Open and sends it along with reads, writes and some controls. Failures
 * come back as FALSE or null with the reason in GetLastError, and the destructors release what
 * Open obtained.
 */
#include "io_interface.h"

#include <new>
#include <string.h>

#include "io_trace.h"
#include "kv_io_util.h"

namespace {

// The port name in a 512-byte buffer: FALSE when it is longer than 511.
BOOL CopyPortName(char (&name)[512], LPCSTR port) {
  size_t length = strlen(port);
  // 511 characters and the null fill the buffer exactly. The port must not be null here; both Open
  // methods test that first.
  if (length > 511) return FALSE;
  memcpy(name, port, length + 1);
  return TRUE;
}

}  // namespace

IoInterface *IoInterface::CreateRaw(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                    DWORD flags, HANDLE templateFile) {
  IoTrace(IoTraceLevel_Flow, "IoInterface::CreateRaw() Ansi Enter");
  IoTrace(IoTraceLevel_Info, "Called with FileName %s", port ? port : "");
  KVIoUtil util;
  bool lpt = util.IsPortLPT(port);
  IoInterface *io = nullptr;
  // Parallel ports go to the VxD on Windows 95 and 98 and to a driver device on NT. Other ports
  // are served on Windows 98 and NT5 only, so on Windows 95 or NT4 they leave io null.
  switch (util.GetOsKind()) {
    case OsKind_Win95:
      if (lpt) io = new (std::nothrow) IoInterfaceVxd;
      break;
    case OsKind_Win98:
      // The two branches of the conditional have unrelated pointer types, so one needs the cast to
      // the common base.
      io = lpt ? static_cast<IoInterface *>(new (std::nothrow) IoInterfaceVxd) : new (std::nothrow) IoInterfaceWdm;
      break;
    case OsKind_NT4:
      if (lpt) io = new (std::nothrow) IoInterfaceWdm;
      break;
    case OsKind_NT5:
      io = new (std::nothrow) IoInterfaceWdm;
      break;
    default:
      break;
  }
  // An unserved pair of Windows and port and a failed nothrow allocation both arrive as null and
  // report the same error.
  if (!io) {
    IoTrace(IoTraceLevel_Error, "***Failed to Create New IoInterface***");
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!io->Open(port, access, share, security, disposition, flags, templateFile)) {
    // The error is kept across the delete, because the destructor's trace and the freeing of
    // memory may change the last error.
    DWORD error = GetLastError();
    delete io;
    SetLastError(error);
    io = nullptr;
  }
  IoTrace(IoTraceLevel_Flow, "IoInterface::CreateRaw() Ansi Exit");
  return io;
}

// --- one device per port ------------------------------------------------------

IoInterfaceWdm::~IoInterfaceWdm() {
  IoTrace(IoTraceLevel_Flow, "IoInterfaceWdm::~IoInterfaceWdm()");
  if (m_hDevice != INVALID_HANDLE_VALUE) CloseHandle(m_hDevice);
}

BOOL IoInterfaceWdm::Open(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                          HANDLE templateFile) {
  IoTrace(IoTraceLevel_Flow, "IoInterfaceWdm::Open() Enter");
  BOOL ok = FALSE;
  char name[512];
  if (port && CopyPortName(name, port)) {
    IoTrace(IoTraceLevel_Info, "IoInterfaceWdm::Open() CreateFile On:%s", port);
    KVIoUtil util;
    // The buffer goes in as the port name and comes back as the name for CreateFileA, which is why
    // a copy is passed and not the caller's string.
    util.GetProtocolCreateName(name, sizeof name, FALSE);
    if (name[0] == '\0' || util.GetError() != ERROR_SUCCESS) {
      // An empty name without an error from the helper still needs a reason, so
      // ERROR_INVALID_PARAMETER stands in.
      SetLastError(util.GetError() ? util.GetError() : ERROR_INVALID_PARAMETER);
    } else {
      m_hDevice = CreateFileA(name, access, share, security, disposition, flags, templateFile);
      ok = m_hDevice != INVALID_HANDLE_VALUE;
      if (!ok) IoTrace(IoTraceLevel_Error, "***IoInterfaceWdm::Open() CreateFile Failed with Status(%X)***", GetLastError());
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  IoTrace(IoTraceLevel_Flow, "IoInterfaceWdm::Open() Exit");
  return ok;
}

BOOL IoInterfaceWdm::Read(LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  IoTrace(IoTraceLevel_Flow, "IoInterfaceWdm::Read()");
  if (m_hDevice == INVALID_HANDLE_VALUE) {
    IoTrace(IoTraceLevel_Error, "***Attempt Read Invalid Object***");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The result is passed on as it is: an overlapped read still in progress also returns FALSE,
  // with ERROR_IO_PENDING as the last error.
  BOOL ok = ReadFile(m_hDevice, buffer, size, read, overlapped);
  if (!ok) IoTrace(IoTraceLevel_Error, "***IoInterfaceWdm::Read() Failed***");
  return ok;
}

BOOL IoInterfaceWdm::Write(LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  IoTrace(IoTraceLevel_Flow, "IoInterfaceWdm::Write()");
  if (m_hDevice == INVALID_HANDLE_VALUE) {
    IoTrace(IoTraceLevel_Error, "***Attempt Write on Invalid Object***");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL ok = WriteFile(m_hDevice, buffer, size, written, overlapped);
  if (!ok) IoTrace(IoTraceLevel_Error, "***IoInterfaceWdm::Write() Failed***");
  return ok;
}

BOOL IoInterfaceWdm::Control(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                             LPOVERLAPPED overlapped) {
  IoTrace(IoTraceLevel_Flow, "IoInterfaceWdm::Control()");
  if (m_hDevice == INVALID_HANDLE_VALUE) {
    IoTrace(IoTraceLevel_Error, "***Attempt Device Control on Invalid Object***");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL ok = DeviceIoControl(m_hDevice, code, in, inSize, out, outSize, returned, overlapped);
  if (!ok) IoTrace(IoTraceLevel_Error, "***IoInterfaceWdm::Control() Failed***");
  return ok;
}

// --- the 9x VxD -----------------------------------------------------------------

IoInterfaceVxd::~IoInterfaceVxd() {
  IoTrace(IoTraceLevel_Flow, "IoInterfaceVxd::~IoInterfaceVxd()");
  if (m_hDevice != INVALID_HANDLE_VALUE) {
    DWORD returned = 0;
    // The port handle is released first, since the control that does so needs the device handle
    // closed on the next line.
    DeviceIoControl(m_hDevice, KVIO_CTL_VXD_CLOSE, PortHandleSlot(), sizeof m_dwPortHandle, nullptr, 0, &returned, nullptr);
    CloseHandle(m_hDevice);
  }
}

BOOL IoInterfaceVxd::Open(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                          HANDLE templateFile) {
  (void)share, (void)security, (void)disposition, (void)flags, (void)templateFile;
  IoTrace(IoTraceLevel_Flow, "IoInterfaceVxd::Open() Enter");
  char name[512];
  BOOL ok = FALSE;
  if (!port || !CopyPortName(name, port)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    IoTrace(IoTraceLevel_Flow, "IoInterfaceVxd::Open() Exit");
    return FALSE;
  }
  KVIoUtil util;
  util.GetProtocolCreateName(name, sizeof name, FALSE);
  IoTrace(IoTraceLevel_Info, "Attempting CreateFile() on \"%s\"", name);
  m_hDevice =
      name[0] ? CreateFileA(name, access, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr) : INVALID_HANDLE_VALUE;
  if (m_hDevice == INVALID_HANDLE_VALUE) {
    // CreateFileA was not called for an empty name, so the last error has to be set here.
    if (!name[0]) SetLastError(ERROR_INVALID_PARAMETER);
    IoTrace(IoTraceLevel_Error, "***Failed Connect to Dravn00 - ErrorStatus(%X)***", GetLastError());
  } else {
    // The port as the caller named it, without its colon.
    CopyPortName(name, port);
    // The copy restores the caller's name, which the helper had overwritten. "LPT2:" becomes
    // "LPT2", and the control below sends 5 bytes, the null included.
    size_t length = strlen(name);
    if (length && name[length - 1] == ':') name[--length] = '\0';
    IoTrace(IoTraceLevel_Info, "Attempting Open on Port \"%s\"", name);
    DWORD returned = 0;
    BOOL opened = DeviceIoControl(m_hDevice, KVIO_CTL_VXD_OPEN, name, static_cast<DWORD>(length + 1), &m_dwPortHandle,
                                  sizeof m_dwPortHandle, &returned, nullptr);
    // A zero port handle counts as not open in Read and Write, so an open that succeeds but yields
    // zero is refused, with ERROR_NOT_READY.
    if (opened && m_dwPortHandle != 0) {
      IoTrace(IoTraceLevel_Info, "Open Success");
      ok = TRUE;
    } else {
      DWORD error = opened ? ERROR_NOT_READY : GetLastError();
      IoTrace(IoTraceLevel_Error, "***Failure to Open Port \"%s\"***", name);
      CloseHandle(m_hDevice);
      // Both fields return to their unopened state, so the destructor neither sends a close
      // control nor closes the device a second time.
      m_hDevice = INVALID_HANDLE_VALUE;
      m_dwPortHandle = 0;
      SetLastError(error);
    }
  }
  IoTrace(IoTraceLevel_Flow, "IoInterfaceVxd::Open() Exit");
  return ok;
}

BOOL IoInterfaceVxd::Read(LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (m_hDevice == INVALID_HANDLE_VALUE || m_dwPortHandle == 0) {
    IoTrace(IoTraceLevel_Error, "***Attempt Read on Invalid Object***");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The driver's count goes into a local first, so it can be checked and the caller may pass a
  // null read.
  DWORD done = 0;
  BOOL ok =
      DeviceIoControl(m_hDevice, KVIO_CTL_VXD_READ, PortHandleSlot(), sizeof m_dwPortHandle, buffer, size, &done, overlapped);
  // A count beyond the caller's buffer is not believed.
  if (ok && done > size) {
    ok = FALSE;
    // With a size of 64 and a reported count of 100, the caller gets FALSE, a count of 0 and
    // ERROR_INVALID_DATA.
    done = 0;
    SetLastError(ERROR_INVALID_DATA);
  }
  if (read) *read = done;
  return ok;
}

BOOL IoInterfaceVxd::Write(LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (m_hDevice == INVALID_HANDLE_VALUE || m_dwPortHandle == 0) {
    IoTrace(IoTraceLevel_Error, "***Attempt Write on Invalid Object***");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD done = 0;
  // The roles are the reverse of Read: the data is the input buffer and the port handle takes the
  // place of the output buffer. The cast is needed because DeviceIoControl declares its input as
  // non-const.
  BOOL ok = DeviceIoControl(m_hDevice, KVIO_CTL_VXD_WRITE, const_cast<LPVOID>(buffer), size, PortHandleSlot(),
                            sizeof m_dwPortHandle, &done, overlapped);
  // The same bound as in Read: no count above size reaches the caller.
  if (ok && done > size) {
    ok = FALSE;
    done = 0;
    SetLastError(ERROR_INVALID_DATA);
  }
  if (written) *written = done;
  return ok;
}

BOOL IoInterfaceVxd::Control(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                             LPOVERLAPPED overlapped) {
  if (m_hDevice == INVALID_HANDLE_VALUE) {
    IoTrace(IoTraceLevel_Error, "***Attempt Device Control on Invalid Object***");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // For these codes the port handle replaces the caller's input or output argument, whatever was
  // passed; the other side, and both sides for other codes, go through unchanged.
  switch (code) {
    case KVIO_CTL_VXD_PASS_IN_0:
    case KVIO_CTL_VXD_PASS_IN_8:
    case KVIO_CTL_VXD_PASS_IN_C:
    case KVIO_CTL_VXD_PASS_IN_10:
      in = PortHandleSlot();
      inSize = sizeof m_dwPortHandle;
      break;
    case KVIO_CTL_VXD_PASS_OUT:
      out = PortHandleSlot();
      outSize = sizeof m_dwPortHandle;
      break;
    default:
      break;
  }
  BOOL ok = DeviceIoControl(m_hDevice, code, in, inSize, out, outSize, returned, overlapped);
  if (!ok) IoTrace(IoTraceLevel_Error, "***Failure on Device Control***");
  return ok;
}
