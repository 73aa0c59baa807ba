// Port links: the machine's end of a physical port. Whatever is attached
// to the port (a simulated printer) listens on the Unix socket
// run/ports/<port>.sock; with nothing attached the bytes go to the port's
// capture file <root>/ports/<port>.prn. A link speaks frames: 'W' + 32-bit
// length + bytes (data to the port), 'R' + 32-bit length (a read of at most
// that many bytes; the answer is 'R' + length + bytes), 'S' + length 0 (the
// status lines; the answer is 'S' + length 1 + the status byte), 'C' +
// length + text (a control request to the device, for the machine's tools;
// the answer is 'C' + length + text), lengths little-endian.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "quiv/kernel/export.h"
#include "quiv/kernel/io_object.h"

namespace quiv {

class QUIV_INTERNAL PortLink : public IoObject {
 public:
  // The status byte: 0 when nothing is attached.
  virtual BYTE Status() = 0;
  // True when a device listens on the port.
  virtual bool Attached() const = 0;
};

// The file-name form of a port: "LPT1:" → "LPT1", "USB/M/S1" → "USB_M_S1".
QUIV_INTERNAL std::string PortLinkName(std::u16string_view port);

// Host path of the socket that a device attached to the port listens on.
QUIV_INTERNAL std::string PortLinkSocketPath(std::u16string_view port);

// Opens the link of a port: null with the last error set when the name is
// empty or the capture file cannot be opened.
QUIV_INTERNAL std::shared_ptr<PortLink> OpenPortLinkObject(std::u16string_view port);

// Sends a control request to what is attached to the port: ERROR_SUCCESS
// with its answer, or ERROR_DEVICE_NOT_CONNECTED when nothing listens.
QUIV_INTERNAL DWORD PortLinkControl(std::u16string_view port, const std::string &request, std::string *answer);

}  // namespace quiv
