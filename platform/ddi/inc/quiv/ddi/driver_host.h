// The driver host: one graphics driver DLL enabled for one device (a
// printer DC), called in GDI's order. A Pdev is the engine's device
// (HDEV); the driver's own device block is its DHPDEV.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <memory>
#include <string>

#include "quiv/ddi/engine_objects.h"
#include "quiv/kernel/export.h"

namespace quiv::ddi {

class QUIV_INTERNAL Pdev {
 public:
  // Loads the driver DLL and asks for its table (DrvEnableDriver with the
  // engine's DDI version). Null with *error set when the DLL does not load,
  // lacks DrvEnableDriver, refuses the version or lacks the entries every
  // driver must have (DrvEnablePDEV, DrvCompletePDEV, DrvDisablePDEV,
  // DrvEnableSurface, DrvDisableSurface).
  static std::unique_ptr<Pdev> Load(const std::u16string &driverPath, DWORD *error);
  ~Pdev();
  Pdev(const Pdev &) = delete;
  Pdev &operator=(const Pdev &) = delete;

  // The engine version DrvEnableDriver is given.
  static constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5;

  // DrvEnablePDEV (the capabilities and device information come back into
  // Info() and DevInfo()) then DrvCompletePDEV. devmode may be null; the
  // logical address is the printer's port (the device name when empty).
  bool Enable(const DEVMODEW *devmode, const std::u16string &deviceName, HANDLE printer,
              const std::u16string &logAddress = std::u16string());
  // DrvEnableSurface; the surface must be one the engine knows.
  bool EnableSurface();
  // ResetDC: a new DrvEnablePDEV with the new DEVMODE, DrvResetPDEV from
  // the old block to the new one, the old surface and block disabled, the
  // new surface enabled. False (the old device kept) when any step fails.
  bool Reset(const DEVMODEW *devmode);
  // DrvDisableSurface and DrvDisablePDEV, once.
  void Disable();

  HDEV Handle() const { return handle_; }
  DHPDEV Block() const { return dhpdev_; }
  const std::u16string &DriverPath() const { return driverPath_; }
  const GDIINFO &Info() const { return gdiInfo_; }
  const DEVINFO &DevInfo() const { return devInfo_; }
  const EnginePalette &Palette() const { return palette_; }
  ULONG DriverVersion() const { return driverVersion_; }

  // The driver's entry of an INDEX_Drv number, or null.
  PFN Function(ULONG index) const { return index < INDEX_LAST ? functions_[index] : nullptr; }
  template <class Fn>
  Fn Entry(ULONG index) const {
    return reinterpret_cast<Fn>(Function(index));
  }

  EngineSurface *Surface() const { return FindSurface(surface_); }
  HSURF SurfaceHandle() const { return surface_; }
  // The hooks of the surface (EngAssociateSurface) that the driver has an
  // entry for.
  bool Hooks(FLONG hook) const;

 private:
  Pdev() = default;
  bool EnableBlock(const DEVMODEW *devmode, DHPDEV *block, GDIINFO *info, DEVINFO *devInfo);

  HMODULE module_ = nullptr;
  std::u16string driverPath_;
  std::u16string deviceName_;
  std::u16string logAddress_;
  HANDLE printer_ = nullptr;
  ULONG driverVersion_ = 0;
  PFN functions_[INDEX_LAST] = {};
  HDEV handle_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  HSURF surface_ = nullptr;
  bool surfaceEnabled_ = false;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
  EnginePalette palette_;
};

// The device behind an HDEV, or null.
QUIV_INTERNAL Pdev *FindPdev(HDEV hdev);

}  // namespace quiv::ddi
