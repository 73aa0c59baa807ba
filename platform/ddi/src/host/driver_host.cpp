// The driver host: loading a graphics driver and enabling it for a device
// in GDI's order.
#include "quiv/ddi/driver_host.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace quiv::ddi {
namespace {

struct PdevTable {
  std::mutex lock;
  std::unordered_map<HDEV, Pdev *> devices;
  uintptr_t next = 0x10000;
};
PdevTable &Devices() {
  static PdevTable *table = new PdevTable;
  return *table;
}

EnginePalette DefaultPalette(const GDIINFO &info) {
  EnginePalette palette;
  if (info.cBitsPixel * info.cPlanes == 1) {
    palette.mode = PAL_INDEXED;
    palette.colours = {0x000000, 0xFFFFFF};
  }
  return palette;
}

}  // namespace

Pdev *FindPdev(HDEV hdev) {
  PdevTable &table = Devices();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.devices.find(hdev);
  return it == table.devices.end() ? nullptr : it->second;
}

std::unique_ptr<Pdev> Pdev::Load(const std::u16string &driverPath, DWORD *error) {
  DWORD ignored = 0;
  if (!error) error = &ignored;
  HMODULE module = LoadLibraryW(driverPath.c_str());
  if (!module) {
    *error = GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  DRVENABLEDATA data{};
  if (!enable || !enable(kEngineVersion, sizeof(data), &data) || data.iDriverVersion < DDI_DRIVER_VERSION_NT4 ||
      (data.c > 0 && !data.pdrvfn)) {
    *error = ERROR_BAD_DRIVER;
    FreeLibrary(module);
    return nullptr;
  }
  std::unique_ptr<Pdev> pdev(new Pdev);
  pdev->module_ = module;
  pdev->driverPath_ = driverPath;
  pdev->driverVersion_ = data.iDriverVersion;
  for (ULONG i = 0; i < data.c; ++i)
    if (data.pdrvfn[i].iFunc < INDEX_LAST) pdev->functions_[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  for (ULONG required :
       {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV, INDEX_DrvEnableSurface, INDEX_DrvDisableSurface}) {
    if (!pdev->functions_[required]) {
      *error = ERROR_BAD_DRIVER;
      return nullptr;
    }
  }
  PdevTable &table = Devices();
  std::lock_guard<std::mutex> hold(table.lock);
  pdev->handle_ = reinterpret_cast<HDEV>(table.next);
  table.next += 16;
  table.devices[pdev->handle_] = pdev.get();
  return pdev;
}

Pdev::~Pdev() {
  Disable();
  if (handle_) {
    PdevTable &table = Devices();
    std::lock_guard<std::mutex> hold(table.lock);
    table.devices.erase(handle_);
  }
  if (module_) {
    if (auto disable = Entry<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver)) disable();
    FreeLibrary(module_);
  }
}

bool Pdev::EnableBlock(const DEVMODEW *devmode, DHPDEV *block, GDIINFO *info, DEVINFO *devInfo) {
  auto enable = Entry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  // The driver gets a copy of the DEVMODE, private part included.
  std::vector<BYTE> copy;
  if (devmode) {
    size_t size = size_t(devmode->dmSize) + devmode->dmDriverExtra;
    copy.assign(reinterpret_cast<const BYTE *>(devmode), reinterpret_cast<const BYTE *>(devmode) + size);
  }
  HSURF patterns[HS_DDI_MAX] = {};
  *info = {};
  *devInfo = {};
  std::u16string name = deviceName_, address = logAddress_.empty() ? deviceName_ : logAddress_;
  *block = enable(copy.empty() ? nullptr : reinterpret_cast<DEVMODEW *>(copy.data()), address.data(), HS_DDI_MAX, patterns,
                  sizeof(GDIINFO), reinterpret_cast<ULONG *>(info), sizeof(DEVINFO), devInfo, handle_, name.data(), printer_);
  return *block != nullptr;
}

bool Pdev::Enable(const DEVMODEW *devmode, const std::u16string &deviceName, HANDLE printer, const std::u16string &logAddress) {
  deviceName_ = deviceName;
  logAddress_ = logAddress;
  printer_ = printer;
  if (!EnableBlock(devmode, &dhpdev_, &gdiInfo_, &devInfo_)) return false;
  EnginePalette *palette = FindPalette(devInfo_.hpalDefault);
  palette_ = palette ? *palette : DefaultPalette(gdiInfo_);
  Entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dhpdev_, handle_);
  return true;
}

bool Pdev::EnableSurface() {
  HSURF surface = Entry<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dhpdev_);
  if (!surface || !FindSurface(surface)) return false;
  surface_ = surface;
  surfaceEnabled_ = true;
  return true;
}

bool Pdev::Reset(const DEVMODEW *devmode) {
  DHPDEV block = nullptr;
  GDIINFO info{};
  DEVINFO devInfo{};
  if (!EnableBlock(devmode, &block, &info, &devInfo)) return false;
  auto reset = Entry<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  if (reset && !reset(dhpdev_, block)) {
    Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(block);
    return false;
  }
  if (surfaceEnabled_) Entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dhpdev_);
  surfaceEnabled_ = false;
  surface_ = nullptr;
  Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev_);
  dhpdev_ = block;
  gdiInfo_ = info;
  devInfo_ = devInfo;
  EnginePalette *palette = FindPalette(devInfo_.hpalDefault);
  palette_ = palette ? *palette : DefaultPalette(gdiInfo_);
  Entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dhpdev_, handle_);
  return EnableSurface();
}

void Pdev::Disable() {
  if (!dhpdev_) return;
  if (surfaceEnabled_) Entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dhpdev_);
  surfaceEnabled_ = false;
  surface_ = nullptr;
  Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev_);
  dhpdev_ = nullptr;
}

bool Pdev::Hooks(FLONG hook) const {
  EngineSurface *surface = Surface();
  return surface && (surface->hooks & hook);
}

}  // namespace quiv::ddi
