// What the port-driver stand-ins share: a port's channel to what is
// attached to it (the machine's port link), the open counts control, and
// the drivers' parameters in the registry.
#pragma once

#include <devhandler.h>
#include <windows.h>

#include <string>

// The device controls the drivers answer.
#define DRV_CTL_PASS_IN_0 0x182000
#define DRV_CTL_0x182004 0x182004  // VxD: handle out; USB device: status byte; loader: unload
#define DRV_CTL_0x182008 0x182008  // VxD: handle in; loader: reload
#define DRV_CTL_PASS_IN_C 0x18200C
#define DRV_CTL_PASS_IN_10 0x182010
#define DRV_CTL_OPEN_COUNTS 0x182014
#define DRV_CTL_VXD_OPEN 0x182028
#define DRV_CTL_VXD_CLOSE 0x18202C
#define DRV_CTL_VXD_READ 0x182030
#define DRV_CTL_VXD_WRITE 0x182034

#define DRV_STATUS_PAPER_OUT 0x20

// One open port: the link to the machine's port, opened on first use.
class CPortChannel {
 public:
  explicit CPortChannel(std::u16string port) : m_port(std::move(port)) {}
  ~CPortChannel();
  CPortChannel(const CPortChannel &) = delete;
  CPortChannel &operator=(const CPortChannel &) = delete;

  DWORD Write(LPCVOID data, DWORD size, LPDWORD written);
  DWORD Read(LPVOID data, DWORD size, LPDWORD read);
  // The port's status lines (0 when nothing answers).
  BYTE Status();
  const std::u16string &Port() const { return m_port; }

 private:
  bool Link();
  std::u16string m_port;
  HANDLE m_link = INVALID_HANDLE_VALUE;
};

// Control 0x182014: the opens of the device, low word the other opens of
// the asking process, high word every open of the machine (the asking one
// among them), so that at most 1 in the high word, or in the sum, means
// that nobody else uses the port.
DWORD AnswerOpenCounts(LPCWSTR device, LPVOID out, DWORD outSize, LPDWORD returned);

// A DWORD of the drivers' Parameters key below their module key
// (registryPath\Parameters), or the fallback.
DWORD DriverParameter(const std::u16string &registryPath, LPCWSTR name, DWORD fallback);

// Writes a line of the driver to the debugger when its LogLevel asks.
void DriverLog(const std::u16string &registryPath, const char *text);
