// IoInterface: the library's handle on one printer port through the port
// drivers. IoInterfaceWdm talks to a driver device that stands for one port
// (NT 4.0 and 2000 for every port, Windows 98 for USB ports);
// IoInterfaceVxd to the one Windows 9x VxD that serves every parallel port,
// selecting the port with its open control. The VxD's 32-bit port handle
// travels in the place of a buffer pointer, with the size 4: the pointer's
// value is the handle, never an address.
#pragma once

#include <windows.h>

// Device controls of the port drivers.
#define KVIO_CTL_VXD_PASS_IN_0 0x182000   // 9x VxD: the port handle as input
#define KVIO_CTL_VXD_PASS_OUT 0x182004    // 9x VxD: the port handle as output
#define KVIO_CTL_USB_STATUS 0x182004      // USB device: 1 byte in, the status byte out
#define KVIO_CTL_LOADER_UNLOAD 0x182004   // VxD loader: unload the I/O modules
#define KVIO_CTL_VXD_PASS_IN_8 0x182008   // 9x VxD: the port handle as input
#define KVIO_CTL_LOADER_RELOAD 0x182008   // VxD loader: reload the I/O modules
#define KVIO_CTL_VXD_PASS_IN_C 0x18200C   // 9x VxD: the port handle as input
#define KVIO_CTL_VXD_PASS_IN_10 0x182010  // 9x VxD: the port handle as input
#define KVIO_CTL_OPEN_COUNTS 0x182014     // any port device: two 16-bit open counts
#define KVIO_CTL_VXD_OPEN 0x182028        // 9x VxD: port name in, port handle out
#define KVIO_CTL_VXD_CLOSE 0x18202C       // 9x VxD: release the port handle
#define KVIO_CTL_VXD_READ 0x182030        // 9x VxD: port handle in, data out
#define KVIO_CTL_VXD_WRITE 0x182034       // 9x VxD: data in, port handle out

// The status byte of a USB port device.
#define KVIO_STATUS_PAPER_OUT 0x20

class IoInterface {
 public:
  virtual ~IoInterface() = default;
  virtual BOOL Read(LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) = 0;
  virtual BOOL Write(LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) = 0;
  virtual BOOL Control(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                       LPOVERLAPPED overlapped) = 0;
  virtual BOOL Open(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                    HANDLE templateFile) = 0;

  // The implementation for the running Windows and the port's kind, opened
  // with CreateFileA's arguments (the port is a spooler port name: LPT1,
  // LPT2:, a USB port name); null when there is none or the open fails.
  // The caller deletes it.
  static IoInterface *CreateRaw(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                DWORD flags, HANDLE templateFile);

 protected:
  HANDLE m_hDevice = INVALID_HANDLE_VALUE;
  DWORD m_dwPortHandle = 0;
};

class IoInterfaceWdm : public IoInterface {
 public:
  ~IoInterfaceWdm() override;
  BOOL Read(LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) override;
  BOOL Write(LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) override;
  BOOL Control(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
               LPOVERLAPPED overlapped) override;
  BOOL Open(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
            HANDLE templateFile) override;
};

class IoInterfaceVxd : public IoInterface {
 public:
  ~IoInterfaceVxd() override;
  BOOL Read(LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) override;
  BOOL Write(LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) override;
  BOOL Control(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
               LPOVERLAPPED overlapped) override;
  BOOL Open(LPCSTR port, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
            HANDLE templateFile) override;

 private:
  // The port handle in the place of a buffer pointer.
  LPVOID PortHandleSlot() const { return reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(m_dwPortHandle)); }
};
