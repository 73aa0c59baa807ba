// EngCreateBitmap, EngCreateDeviceSurface, EngAssociateSurface,
// EngMarkBandingSurface, EngDeleteSurface, EngLockSurface and
// EngUnlockSurface.
//
// A bitmap that is not BMF_TOPDOWN is bottom-up: its memory starts with the
// bottom row, pvScan0 is the top row at the far end of it and lDelta is
// negative. Over caller memory the engine never writes outside
// pvBits .. pvBits + cjBits, so a driver that gives a full-page surface
// over one band of memory must keep every drawing inside that band.
#include <windows.h>
#include <winddi.h>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "quiv/ddi/driver_host.h"
#include "quiv/ddi/engine_handles.h"
#include "quiv/ddi/engine_objects.h"

namespace quiv::ddi {
namespace {

// Creates surfaces and manages their lifetime through two sets of shared references. The handle
// table owns a surface from creation until EngDeleteSurface, and the lock table holds it from the
// first EngLockSurface to the matching last unlock. A surface is created with a format that knows
// no palette, and EngAssociateSurface later gives it a device, hooks and that device's colours.
// This counter gives each new surface its iUniq.
std::atomic<ULONG> g_uniq{1};

// Locked surfaces stay alive until unlocked, even if deleted meanwhile.
struct Locks {
  // Guards both the map and the locks count inside each surface, so the count must change only
  // while this is held.
  std::mutex lock;
  std::unordered_map<SURFOBJ *, std::shared_ptr<EngineSurface>> held;
};
Locks &LockTable() {
  // Allocated once and never freed, so the table is still usable while other static objects are
  // being destroyed.
  static Locks *locks = new Locks;
  return *locks;
}

// The palette value has red in its low byte while RGBQUAD starts with blue: 0x00123456 becomes
// blue 0x12, green 0x34, red 0x56.
RGBQUAD QuadOf(ULONG colour) { return {BYTE((colour >> 16) & 0xFF), BYTE((colour >> 8) & 0xFF), BYTE(colour & 0xFF), 0}; }

}  // namespace

// Zero means a format the engine cannot hold as plain pixels; both create functions reject it.
int BitsOf(ULONG iBitmapFormat) {
  switch (iBitmapFormat) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

gdi::PixelFormat FormatOf(ULONG iBitmapFormat, const EnginePalette *palette) {
  int bits = BitsOf(iBitmapFormat);
  if (bits <= 8) {
    if (palette && palette->mode == PAL_INDEXED && !palette->colours.empty()) {
      std::vector<RGBQUAD> colours;
      // Entries beyond what the depth can index are dropped: a 4-bit surface takes at most 16
      // colours.
      for (size_t i = 0; i < palette->colours.size() && i < (size_t(1) << bits); ++i)
        colours.push_back(QuadOf(palette->colours[i]));
      return gdi::PixelFormat::Indexed(bits, colours);
    }
    if (bits == 1) return gdi::PixelFormat::Monochrome();
    // Without a palette: a grey ramp.
    std::vector<RGBQUAD> greys;
    int count = 1 << bits;
    for (int i = 0; i < count; ++i) {
      // Spreads the levels evenly up to white: at 4 bits, index 1 gives 255 / 15 = 17 and index 15
      // gives 255.
      BYTE v = BYTE(i * 255 / (count - 1));
      greys.push_back({v, v, v, 0});
    }
    return gdi::PixelFormat::Indexed(bits, greys);
  }
  if (palette && palette->mode == PAL_BITFIELDS)
    return gdi::PixelFormat::Packed(bits, palette->masks[0], palette->masks[1], palette->masks[2]);
  if (bits == 16) return gdi::PixelFormat::Rgb555();
  if (bits == 32) return gdi::PixelFormat::Rgb32();
  return gdi::PixelFormat::Rgb24();
}

// The returned pointer owns nothing; it is good only while the handle table or a lock keeps the
// surface alive.
EngineSurface *FindSurface(HSURF surface) { return FindHandle<EngineSurface>(HandleKind::kSurface, surface).get(); }

}  // namespace quiv::ddi

using namespace quiv::ddi;

HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  int bits = BitsOf(iFormat);
  if (sizl.cx <= 0 || sizl.cy <= 0 || bits == 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint64_t minimum = (uint64_t(sizl.cx) * bits + 7) / 8;
  // A zero lWidth means rows padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and get a stride
  // of 16. A given lWidth is used as it is, provided it covers the minimum.
  uint64_t stride = lWidth ? uint64_t(lWidth) : (uint64_t(sizl.cx) * bits + 31) / 32 * 4;
  uint64_t total = stride * uint64_t(sizl.cy);
  // The sizes are worked out in 64 bits so that a total too large for the ULONG cjBits is caught
  // here instead of wrapping.
  if (stride < minimum || total > std::numeric_limits<ULONG>::max()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_shared<EngineSurface>();
  BYTE *memory = static_cast<BYTE *>(pvBits);
  // Without caller memory the surface owns a zeroed buffer. Caller memory is used in place and not
  // owned, so it must outlast the surface.
  if (!memory) {
    try {
      surface->own.resize(size_t(total));
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    memory = surface->own.data();
  }
  bool topDown = (fl & BMF_TOPDOWN) != 0;
  SURFOBJ &so = surface->so;
  so.sizlBitmap = sizl;
  so.cjBits = ULONG(total);
  so.pvBits = memory;
  // For 3 rows with a stride of 16, a bottom-up bitmap has pvScan0 at memory + 32 and lDelta -16,
  // so adding lDelta moves down the picture either way.
  so.pvScan0 = topDown ? memory : memory + (sizl.cy - 1) * stride;
  so.lDelta = topDown ? LONG(stride) : -LONG(stride);
  so.iUniq = g_uniq++;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = USHORT(fl & (BMF_TOPDOWN | BMF_USERMEM));
  // The raster takes the start of memory and a bottom-up flag, not pvScan0, and shares the same
  // pixels as the SURFOBJ.
  surface->raster =
      std::make_shared<quiv::gdi::Surface>(sizl.cx, sizl.cy, FormatOf(iFormat, nullptr), memory, int(stride), !topDown);
  auto handle = EngineHandles::Get().Insert(HandleKind::kSurface, surface);
  so.hsurf = reinterpret_cast<HSURF>(handle);
  return reinterpret_cast<HBITMAP>(handle);
}

// No raster or pixel memory is made, so RenderDc refuses this surface; the driver's own dhsurf
// stands for its contents.
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || BitsOf(iFormatCompat) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_shared<EngineSurface>();
  SURFOBJ &so = surface->so;
  so.dhsurf = dhsurf;
  so.sizlBitmap = sizl;
  so.iUniq = g_uniq++;
  so.iBitmapFormat = iFormatCompat;
  so.iType = STYPE_DEVICE;
  auto handle = EngineHandles::Get().Insert(HandleKind::kSurface, surface);
  so.hsurf = reinterpret_cast<HSURF>(handle);
  return so.hsurf;
}

// Ties a surface to a device: its drawing calls go to the driver's entries
// the hooks name, and a bitmap takes the device palette's colours.
BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  EngineSurface *surface = FindSurface(hsurf);
  Pdev *pdev = FindPdev(hdev);
  if (!surface || !pdev) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->so.hdev = hdev;
  surface->so.dhpdev = pdev->Block();
  surface->hooks = flHooks;
  // Only the meaning of the pixel values changes; those already in the bitmap are not converted.
  if (surface->raster) surface->raster->Format() = FormatOf(surface->so.iBitmapFormat, &pdev->Palette());
  return TRUE;
}

BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  EngineSurface *surface = FindSurface(hsurf);
  if (!surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->banding = true;
  return TRUE;
}

// Drops the table's reference, so the handle stops working at once, while a locked surface lives
// on until its last unlock.
BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  if (!EngineHandles::Get().Remove(HandleKind::kSurface, reinterpret_cast<uintptr_t>(hsurf))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

SURFOBJ *APIENTRY EngLockSurface(HSURF hsurf) {
  auto surface = FindHandle<EngineSurface>(HandleKind::kSurface, hsurf);
  if (!surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Locks &locks = LockTable();
  std::lock_guard<std::mutex> hold(locks.lock);
  ++surface->locks;
  // Repeated locks store the same entry again; the count is what tracks how many unlocks are due.
  locks.held[&surface->so] = surface;
  return &surface->so;
}

VOID APIENTRY EngUnlockSurface(SURFOBJ *pso) {
  if (!pso) return;
  // Declared before the guard so that it is destroyed after the mutex is released; if this was the
  // final reference, the surface is freed outside the lock.
  std::shared_ptr<EngineSurface> last;
  Locks &locks = LockTable();
  std::lock_guard<std::mutex> hold(locks.lock);
  auto it = locks.held.find(pso);
  // A pointer that is not locked is ignored, and it is looked up by address without being read.
  if (it == locks.held.end()) return;
  if (--it->second->locks == 0) {
    last = std::move(it->second);
    locks.held.erase(it);
  }
}
