// A printer's graphics driver DLL loaded and enabled by the graphics
// engine's host in GDI's order, for the tests of a driver. Link
// quiv_testing_graphics.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <memory>
#include <string>

namespace quiv::ddi {
class Pdev;
}

namespace quiv::testing {

class GraphicsDevice {
 public:
  // Loads the driver at a Windows path and asks for its table
  // (DrvEnableDriver); Loaded() says whether that worked.
  explicit GraphicsDevice(const std::u16string &driverPath);
  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice &) = delete;
  GraphicsDevice &operator=(const GraphicsDevice &) = delete;

  bool Loaded() const { return pdev_ != nullptr; }
  DWORD LoadError() const { return loadError_; }

  // DrvEnablePDEV with the DEVMODE (private part included) and the
  // spooler's printer handle, then DrvCompletePDEV.
  bool Enable(const DEVMODEW *devmode, HANDLE printer);
  bool EnableSurface();
  // ResetDC's steps: a new device, DrvResetPDEV, the old one disabled.
  bool Reset(const DEVMODEW *devmode);
  void Disable();

  const GDIINFO &Info() const;
  const DEVINFO &DevInfo() const;
  DHPDEV Block() const;
  HDEV Handle() const;
  // The device's surface as the driver's entries get it (locked until the
  // device goes), or null before EnableSurface.
  SURFOBJ *Surface();
  // The driver's entry of an INDEX_Drv number, or null.
  PFN Entry(ULONG index) const;
  // The engine's device, for engine objects made for it.
  quiv::ddi::Pdev *EngineDevice() const { return pdev_.get(); }

 private:
  std::unique_ptr<quiv::ddi::Pdev> pdev_;
  DWORD loadError_ = 0;
  SURFOBJ *locked_ = nullptr;
};

}  // namespace quiv::testing
