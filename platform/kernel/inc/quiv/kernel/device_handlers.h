// Device handlers: the layer's modules that stand in for kernel-mode
// drivers (see devhandler.h for the module's side). A device created by the
// handler of an NT kernel-driver service exists for the whole machine while
// the service runs: its entry in run/devices names the service and the
// handler's image, and a process that opens it loads the handler itself.
// On Windows 9x opening \\.\NAME loads NAME.vxd from the system folder or
// its VMM32 folder, or the VxD file that a full path names, into the
// opening process; closing a handle opened with FILE_FLAG_DELETE_ON_CLOSE
// unloads it again once no handle of the process holds its devices.
// Windows 98 and Me load the WDM drivers of their Plug and Play devices the
// NT way: machine-wide, while the device is there (StartDeviceDrivers).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "quiv/kernel/devices.h"
#include "quiv/kernel/export.h"

namespace quiv {

// The open of a device that a handler created; ERROR_FILE_NOT_FOUND when
// no handler serves the name.
QUIV_INTERNAL DWORD OpenHandlerDevice(const DeviceOpenRequest &request, std::shared_ptr<IoObject> *object);

// Loads the handler image of a kernel-driver service (a Windows path) and
// calls its DeviceHandlerLoad with the service's key; its devices become
// the machine's. ERROR_SUCCESS or the handler's or loader's error.
QUIV_INTERNAL DWORD LoadServiceDriver(const std::u16string &service, const std::u16string &image,
                                      const std::u16string &registryPath);

// Removes the machine's devices of a service and unloads its handler from
// this process (when no handle of the process holds its devices).
QUIV_INTERNAL void UnloadServiceDriver(const std::u16string &service);

// Open handles, on the whole machine, of the devices of a service.
QUIV_INTERNAL unsigned ServiceDeviceOpens(const std::u16string &service);

// Forgets every device of the machine (a restart).
QUIV_INTERNAL void ClearMachineDevices();

// What Windows 98's configuration manager does for the USB devices present
// (at the start and when one is plugged in): each device under
// HKLM\Enum\USB whose driver key (its "Driver" value, below
// System\CurrentControlSet\Services\Class) names WDM drivers in
// "NTMPDriver" (file names separated by ',') gets them loaded from
// System32\drivers, with System\CurrentControlSet\Services\<name> as their
// key; a driver loaded already stays. The names of the drivers that did not
// load, separated by ", "; nothing on NT and Windows 95.
QUIV_INTERNAL std::u16string StartDeviceDrivers();

}  // namespace quiv
