// Where a job's bytes go, and what comes back: the port of its printer,
// through the built-in local port monitor (LPTn:, COMn:, FILE:, NUL: and
// ports named by a file path) or through the port monitor DLL that offers
// the port.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::spool {

// One document on an open port: StartDocPort when made, EndDocPort and
// ClosePort when ended or destroyed.
class QUIV_INTERNAL PortSession {
 public:
  virtual ~PortSession();
  // WritePort: FALSE with the last error set when the port fails.
  virtual BOOL Write(const BYTE *data, DWORD size, DWORD *written) = 0;
  // ReadPort: what a bidirectional port answers. A port that only takes
  // data fails with ERROR_NOT_SUPPORTED.
  virtual BOOL Read(BYTE *data, DWORD size, DWORD *read);
  virtual void End() = 0;
};

struct PortDocument {
  std::u16string port;  // the printer's port (the first of a list)
  std::u16string printer;
  DWORD jobId = 0;
  std::u16string document;
  std::u16string outputFile;  // DOC_INFO's output file: the job goes there in place of the port
};

// Opens the port for a document; null with the last error set.
QUIV_INTERNAL std::unique_ptr<PortSession> OpenPortSession(const PortDocument &doc);

// A value the port's monitor DLL reads from the printer
// (GetPrinterDataFromPort with control code 0 and the value's name), into
// data of size bytes; *needed gets its size. ERROR_SUCCESS, ERROR_MORE_DATA
// for a buffer too small, ERROR_FILE_NOT_FOUND when the port has no such
// monitor or the monitor no such value. Goes through the port handle of a
// document this process has open on the port, else opens the port for the
// question alone.
QUIV_INTERNAL DWORD PortData(const std::u16string &port, const std::u16string &name, BYTE *data, DWORD size, DWORD *needed);

// The first port of a printer's comma-separated port list.
QUIV_INTERNAL std::u16string FirstPort(const std::u16string &ports);

// True for a port of the built-in monitor that needs an output file
// (FILE:).
QUIV_INTERNAL bool PortNeedsOutputFile(const std::u16string &port);

// Host path of a local device port's capture file (LPTn:, COMn:): what
// the port received while no device was attached to its link,
// <root>/ports/LPT1.prn. Empty for ports that are no such device.
QUIV_INTERNAL std::string PortCapturePath(const std::u16string &port);

// The ports a port monitor DLL offers (its EnumPorts, level 1). Empty when
// the DLL does not load.
QUIV_INTERNAL std::vector<std::u16string> MonitorDllPorts(const std::u16string &monitor, const std::u16string &dll);

// True when dll names the built-in local monitor.
QUIV_INTERNAL bool IsLocalMonitorDll(const std::u16string &dll);

}  // namespace quiv::spool
