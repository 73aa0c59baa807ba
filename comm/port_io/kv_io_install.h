// KVIoInstall: installs, reloads and removes the port drivers for one
// printer model on one port, and keeps the model's key below the drivers'
// configuration with its values and use count. The step that Create makes
// for the running Windows and port does all its work in its constructor
// and keeps a status (0, or a Win32 code):
//   0     success
//   1003  the drivers did not unload
//   1016  the registry lines of the drivers' string table were not written
//   1051  the port is in use by others (or its use cannot be told)
//   1070  the drivers did not reload
//   1243  the VxD loader is not reachable, or the USB port installer did not start
//   1796  not a USB port name
// or the system's error of a spooler that would not stop (the drivers are
// then left as they are).
#pragma once

#include <windows.h>

enum KVIoAction {
  KVIoAction_InstallReload = 0,
  KVIoAction_Install = 1,
  KVIoAction_RemoveOneUnload = 2,
  KVIoAction_RemoveOne = 3,
  KVIoAction_Reload = 4,
  KVIoAction_RemoveUnload = 5,
  KVIoAction_Remove = 6,
};

class KVIoInstall {
 public:
  virtual ~KVIoInstall() = default;
  virtual DWORD GetStatus() { return m_dwStatus; }
  virtual DWORD ReloadDrivers(DWORD action) = 0;
  // The drivers' folder, ending in '\'; null when the step has none.
  virtual LPSTR GetDriverDirectory(LPSTR buffer, DWORD size) = 0;

  // The step for the running Windows and port kind; null when there is
  // none. The caller deletes it.
  static KVIoInstall *Create(LPCSTR port, LPCSTR configuration, DWORD action);

 protected:
  DWORD m_dwStatus = ERROR_SUCCESS;
  char m_szWork[512] = {};
};

// NT 4.0 parallel ports, and Windows 2000 parallel ports when the string
// table asks for the NT drivers: services "dravn00" (and on NT 4.0
// "dravp00").
class KVIoInstallWdm : public KVIoInstall {
 public:
  KVIoInstallWdm(LPCSTR port, LPCSTR configuration, DWORD action);
  DWORD ReloadDrivers(DWORD action) override;
  LPSTR GetDriverDirectory(LPSTR buffer, DWORD size) override;
};

// Windows 95 and 98 parallel ports: the VxDs, their loader and WININIT.INI.
class KVIoInstallVxd : public KVIoInstall {
 public:
  KVIoInstallVxd(LPCSTR port, LPCSTR configuration, DWORD action);
  DWORD ReloadDrivers(DWORD action) override;
  LPSTR GetDriverDirectory(LPSTR buffer, DWORD size) override;
};

// Windows 98 USB ports: the removal runs the USB port installer.
class KVIoInstallUsb : public KVIoInstall {
 public:
  KVIoInstallUsb(LPCSTR port, LPCSTR configuration, DWORD action);
  DWORD ReloadDrivers(DWORD action) override;
  LPSTR GetDriverDirectory(LPSTR buffer, DWORD size) override;
};

// Windows 2000 with nothing to do.
class KVIoInstallNone : public KVIoInstall {
 public:
  KVIoInstallNone(LPCSTR port, LPCSTR configuration, DWORD action);
  DWORD ReloadDrivers(DWORD action) override;
  LPSTR GetDriverDirectory(LPSTR buffer, DWORD size) override;
};

// The service steps of the NT install, per service name.
class KVIoService {
 public:
  explicit KVIoService(LPCSTR name);
  BOOL StartService();
  BOOL StopService();
  // Stops and deletes the service.
  BOOL UnloadService();
  // Stops and starts it again, or creates and starts it as a demand-start
  // kernel driver whose image is the drivers' folder's file.
  BOOL LoadService();
  // Polls until the state is reached (time-out in ms, (DWORD)-1 for none);
  // FALSE on a failed query, a time-out (ERROR_TIMEOUT) or a poll where
  // neither the state nor the check point moved.
  static BOOL WaitForServiceState(SC_HANDLE service, DWORD state, DWORD timeout);

 private:
  WCHAR m_szName[64];
  char m_szFile[80];
};
