#include "graphics_device.h"

#include "quiv/ddi/driver_host.h"

namespace quiv::testing {

GraphicsDevice::GraphicsDevice(const std::u16string &driverPath) { pdev_ = quiv::ddi::Pdev::Load(driverPath, &loadError_); }

GraphicsDevice::~GraphicsDevice() { Disable(); }

bool GraphicsDevice::Enable(const DEVMODEW *devmode, HANDLE printer) {
  return pdev_ && pdev_->Enable(devmode, u"Test Printer", printer);
}

bool GraphicsDevice::EnableSurface() { return pdev_ && pdev_->EnableSurface(); }

bool GraphicsDevice::Reset(const DEVMODEW *devmode) {
  if (locked_) {
    EngUnlockSurface(locked_);
    locked_ = nullptr;
  }
  return pdev_ && pdev_->Reset(devmode);
}

void GraphicsDevice::Disable() {
  if (locked_) {
    EngUnlockSurface(locked_);
    locked_ = nullptr;
  }
  if (pdev_) pdev_->Disable();
}

const GDIINFO &GraphicsDevice::Info() const { return pdev_->Info(); }

const DEVINFO &GraphicsDevice::DevInfo() const { return pdev_->DevInfo(); }

DHPDEV GraphicsDevice::Block() const { return pdev_ ? pdev_->Block() : nullptr; }

HDEV GraphicsDevice::Handle() const { return pdev_ ? pdev_->Handle() : nullptr; }

SURFOBJ *GraphicsDevice::Surface() {
  if (!locked_ && pdev_ && pdev_->SurfaceHandle()) locked_ = EngLockSurface(pdev_->SurfaceHandle());
  return locked_;
}

PFN GraphicsDevice::Entry(ULONG index) const { return pdev_ ? pdev_->Function(index) : nullptr; }

}  // namespace quiv::testing
