// Device contexts: the state GDI keeps for one drawing target, what SaveDC
// saves, the device's capabilities, and the surface it draws into.
//
// A DC's logical-to-device mapping, its clip and its drawing state live
// here; the calls of each family (coordinates, colours, clipping, text ...)
// read and change them through the DC found by FindDC.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "quiv/gdi/clip.h"
#include "quiv/gdi/objects.h"
#include "quiv/gdi/surface.h"

namespace quiv::gdi {

struct PathState;

enum class DcKind {
  kMemory,       // CreateCompatibleDC: draws into the selected bitmap
  kScreen,       // CreateDC("DISPLAY"), GetDC(NULL): the screen surface
  kWindow,       // a window's DC, over the window manager's surface
  kInformation,  // CreateIC: answers questions, draws nothing
  kPrinter,      // a printer DC (through the graphics driver)
};

// A 2-D affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy
// (the XFORM convention), in doubles.
struct QUIV_INTERNAL Transform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  static Transform FromXform(const XFORM &x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
  XFORM ToXform() const { return {FLOAT(m11), FLOAT(m12), FLOAT(m21), FLOAT(m22), FLOAT(dx), FLOAT(dy)}; }
  // This transform followed by next.
  Transform Then(const Transform &next) const {
    return {m11 * next.m11 + m12 * next.m21, m11 * next.m12 + m12 * next.m22,         m21 * next.m11 + m22 * next.m21,
            m21 * next.m12 + m22 * next.m22, dx * next.m11 + dy * next.m21 + next.dx, dx * next.m12 + dy * next.m22 + next.dy};
  }
  bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
  // The inverse; false when the transform is singular.
  bool Invert(Transform *inverse) const;
  void Apply(double x, double y, double *ox, double *oy) const {
    *ox = m11 * x + m21 * y + dx;
    *oy = m12 * x + m22 * y + dy;
  }
};

// The clip region a DC holds (a copy of what SelectClipRgn was given), in
// device coordinates, as banded rectangles.
struct ClipRegion {
  RectList rects;
};

// Everything SaveDC saves.
struct DcState {
  // Selected objects (a memory DC's bitmap included).
  Selected pen;
  Selected brush;
  Selected font;
  Selected palette;
  Selected bitmap;

  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;  // TA_LEFT | TA_TOP | TA_NOUPDATECP
  int textCharExtra = 0;
  int arcDirection = 1;  // AD_COUNTERCLOCKWISE
  FLOAT miterLimit = 10.0f;
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  POINT brushOrg{0, 0};
  POINT currentPosition{0, 0};

  // Mapping.
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  Transform world;

  // The clip region; none means the whole device.
  std::shared_ptr<const ClipRegion> clip;

  // The path being recorded or closed (BeginPath ... EndPath); a state
  // that SaveDC copied shares it until one of them changes it.
  std::shared_ptr<PathState> path;
};

// The answers of GetDeviceCaps, by index.
using DeviceCaps = std::array<int, 128>;

class QUIV_INTERNAL DeviceContext : public GdiObject {
 public:
  DeviceContext(DcKind kind, const DeviceCaps &caps);
  ~DeviceContext() override;

  DcKind Kind() const { return kind_; }
  HDC Handle() const { return handle_; }
  void SetHandle(HDC handle) { handle_ = handle; }

  DcState &State() { return state_; }
  const DcState &State() const { return state_; }
  int GetCap(int index) const;
  DeviceCaps &Caps() { return caps_; }

  // SaveDC / RestoreDC: the level of the state saved (1 for the first),
  // and back to a level (negative counts back from the current one).
  int Save();
  bool Restore(int level);
  int SaveLevel() const { return int(saved_.size()); }

  // The surface drawing goes to (none for an information DC or a memory DC
  // with its 1x1 stock bitmap... which has a surface), the position of the
  // device's (0, 0) on it and the part of it the DC may touch (the window
  // manager's visible region of a window DC), in device coordinates.
  Surface *Target() const { return surface_.get(); }
  const SurfaceRef &TargetRef() const { return surface_; }
  POINT TargetOrigin() const { return origin_; }
  void SetTarget(SurfaceRef surface, POINT origin = {0, 0});
  void SetVisible(std::optional<RectList> visible);

  // The device's own rectangle: (0, 0) to its width and height (a memory
  // DC's bitmap, a window DC's window, else the device's resolution).
  RECT DeviceRect() const;
  void SetDeviceSize(SIZE size) {
    deviceSize_ = size;
    InvalidateClip();
  }

  // The rectangles drawing may touch, in device coordinates: the device,
  // the visible region and the clip region intersected. Recomputed when
  // one of them changes.
  const RectList &ClipRects();
  void InvalidateClip() { clipValid_ = false; }

  // Logical to device mapping: the world transform (GM_ADVANCED), then
  // window to viewport.
  const Transform &LogicalToDevice();
  const Transform &DeviceToLogical();
  void InvalidateMapping() { mappingValid_ = false; }
  // A point through the mapping, rounded as GDI rounds.
  POINT ToDevice(POINT p);
  POINT ToLogical(POINT p);

  // The window of a window DC.
  HWND Window() const { return window_; }
  void SetWindow(HWND hwnd) { window_ = hwnd; }

  HGDIOBJ SelectInto(DeviceContext &, HGDIOBJ) override { return nullptr; }

 private:
  void ComputeMapping();

  DcKind kind_;
  HDC handle_ = nullptr;
  DeviceCaps caps_;
  DcState state_;
  std::vector<DcState> saved_;
  SurfaceRef surface_;
  POINT origin_{0, 0};
  std::optional<RectList> visible_;
  std::optional<SIZE> deviceSize_;
  HWND window_ = nullptr;

  bool clipValid_ = false;
  RectList clipRects_;
  bool mappingValid_ = false;
  Transform toDevice_;
  Transform toLogical_;
};

using DeviceContextRef = std::shared_ptr<DeviceContext>;

// The DC behind a handle, or null with ERROR_INVALID_HANDLE.
QUIV_INTERNAL DeviceContextRef FindDC(HDC hdc);

// Makes a DC of a kind over a device's capabilities and adds it to the
// table, with the default objects selected.
QUIV_INTERNAL HDC CreateDeviceContext(DcKind kind, const DeviceCaps &caps, SurfaceRef surface);

// The screen: its capabilities (24 bpp, 96 dpi) and its surface.
QUIV_INTERNAL const DeviceCaps &ScreenCaps();
QUIV_INTERNAL SurfaceRef ScreenSurface();
// The window manager sets the screen size before its first DC is made.
QUIV_INTERNAL void SetScreenSize(int width, int height);

}  // namespace quiv::gdi
