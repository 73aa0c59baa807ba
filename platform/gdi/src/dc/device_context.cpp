// Device contexts: creation and deletion, SaveDC and RestoreDC, GdiFlush,
// and the DC's derived clip and mapping.

#include "quiv/gdi/device_context.h"

#include <cmath>
#include <mutex>

#include "quiv/gdi/bitmap_object.h"
#include "quiv/gdi/printer_engine.h"
#include "quiv/spool/spool_store.h"

namespace quiv::gdi {

DeviceContext::DeviceContext(DcKind kind, const DeviceCaps &caps)
    : GdiObject(kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC), kind_(kind), caps_(caps) {}

DeviceContext::~DeviceContext() = default;

int DeviceContext::GetCap(int index) const {
  if (index < 0 || index >= int(caps_.size())) return 0;
  return caps_[size_t(index)];
}

int DeviceContext::Save() {
  saved_.push_back(state_);
  return int(saved_.size());
}

bool DeviceContext::Restore(int level) {
  int count = int(saved_.size());
  if (level < 0) level = count + 1 + level;
  if (level <= 0 || level > count) return false;
  DcState restored = std::move(saved_[size_t(level - 1)]);
  saved_.resize(size_t(level - 1));
  // The bitmap of a memory DC comes back with its surface.
  if (restored.bitmap.Handle() != state_.bitmap.Handle() && restored.bitmap) {
    auto *bitmap = restored.bitmap.As<BitmapObject>();
    SetTarget(bitmap->PixelsRef());
    if (!bitmap->IsStock()) bitmap->SetHolder(handle_);
  }
  state_ = std::move(restored);
  InvalidateClip();
  InvalidateMapping();
  return true;
}

void DeviceContext::SetTarget(SurfaceRef surface, POINT origin) {
  surface_ = std::move(surface);
  origin_ = origin;
  InvalidateClip();
}

void DeviceContext::SetVisible(std::optional<RectList> visible) {
  visible_ = std::move(visible);
  InvalidateClip();
}

RECT DeviceContext::DeviceRect() const {
  if (kind_ == DcKind::kMemory) {
    if (!surface_) return {0, 0, 0, 0};
    return {0, 0, surface_->Width(), surface_->Height()};
  }
  if (deviceSize_) return {0, 0, deviceSize_->cx, deviceSize_->cy};
  return {0, 0, GetCap(HORZRES), GetCap(VERTRES)};
}

const RectList &DeviceContext::ClipRects() {
  if (!clipValid_) {
    RectList rects{DeviceRect()};
    if (IsEmptyRect(rects[0])) rects.clear();
    if (visible_) rects = IntersectRectLists(rects, *visible_);
    if (state_.clip) rects = IntersectRectLists(rects, state_.clip->rects);
    clipRects_ = std::move(rects);
    clipValid_ = true;
  }
  return clipRects_;
}

bool Transform::Invert(Transform *inverse) const {
  double det = m11 * m22 - m12 * m21;
  if (det == 0 || !std::isfinite(det)) return false;
  Transform t;
  t.m11 = m22 / det;
  t.m12 = -m12 / det;
  t.m21 = -m21 / det;
  t.m22 = m11 / det;
  t.dx = (m21 * dy - m22 * dx) / det;
  t.dy = (m12 * dx - m11 * dy) / det;
  *inverse = t;
  return true;
}

void DeviceContext::ComputeMapping() {
  const DcState &s = state_;
  double sx = double(s.viewportExt.cx) / s.windowExt.cx;
  double sy = double(s.viewportExt.cy) / s.windowExt.cy;
  Transform page{sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
  // Transforms compose in the order XFORM documents them: world first.
  toDevice_ = s.graphicsMode == GM_ADVANCED ? s.world.Then(page) : page;
  if (!toDevice_.Invert(&toLogical_)) toLogical_ = Transform{};
  mappingValid_ = true;
}

const Transform &DeviceContext::LogicalToDevice() {
  if (!mappingValid_) ComputeMapping();
  return toDevice_;
}

const Transform &DeviceContext::DeviceToLogical() {
  if (!mappingValid_) ComputeMapping();
  return toLogical_;
}

namespace {

// GDI rounds a mapped coordinate to the nearest integer, halves upwards.
// Beyond the 32-bit range a coordinate stays at its end.
LONG RoundCoordinate(double v) {
  double r = std::floor(v + 0.5);
  if (!(r > -2147483648.0)) return LONG(0x80000000u);
  if (r > 2147483647.0) return 0x7FFFFFFF;
  return LONG(r);
}

// One axis of the window-to-viewport mapping, computed as a ratio of
// integers so that halves come out exactly.
double MapAxis(LONG v, LONG fromOrg, LONG fromExt, LONG toOrg, LONG toExt) {
  return double(int64_t(v) - fromOrg) * double(toExt) / double(fromExt) + double(toOrg);
}

}  // namespace

POINT DeviceContext::ToDevice(POINT p) {
  const DcState &s = state_;
  if (s.graphicsMode == GM_COMPATIBLE || s.world.IsIdentity())
    return {RoundCoordinate(MapAxis(p.x, s.windowOrg.x, s.windowExt.cx, s.viewportOrg.x, s.viewportExt.cx)),
            RoundCoordinate(MapAxis(p.y, s.windowOrg.y, s.windowExt.cy, s.viewportOrg.y, s.viewportExt.cy))};
  double x, y;
  LogicalToDevice().Apply(p.x, p.y, &x, &y);
  return {RoundCoordinate(x), RoundCoordinate(y)};
}

POINT DeviceContext::ToLogical(POINT p) {
  const DcState &s = state_;
  if (s.graphicsMode == GM_COMPATIBLE || s.world.IsIdentity())
    return {RoundCoordinate(MapAxis(p.x, s.viewportOrg.x, s.viewportExt.cx, s.windowOrg.x, s.windowExt.cx)),
            RoundCoordinate(MapAxis(p.y, s.viewportOrg.y, s.viewportExt.cy, s.windowOrg.y, s.windowExt.cy))};
  double x, y;
  DeviceToLogical().Apply(p.x, p.y, &x, &y);
  return {RoundCoordinate(x), RoundCoordinate(y)};
}

DeviceContextRef FindDC(HDC hdc) {
  auto dc = std::dynamic_pointer_cast<DeviceContext>(ReferenceObject(hdc));
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

namespace {

std::mutex g_screenLock;
int g_screenWidth = 1024;
int g_screenHeight = 768;
SurfaceRef g_pScreen;

DeviceCaps MakeScreenCaps(int width, int height) {
  DeviceCaps caps{};
  caps[DRIVERVERSION] = 0x4000;
  caps[TECHNOLOGY] = DT_RASDISPLAY;
  caps[HORZSIZE] = int(std::lround(width * 25.4 / 96));
  caps[VERTSIZE] = int(std::lround(height * 25.4 / 96));
  caps[HORZRES] = width;
  caps[VERTRES] = height;
  caps[BITSPIXEL] = 24;
  caps[PLANES] = 1;
  caps[NUMBRUSHES] = -1;
  caps[NUMPENS] = -1;
  caps[NUMCOLORS] = -1;
  caps[CURVECAPS] =
      CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED | CC_INTERIORS | CC_ROUNDRECT;
  caps[LINECAPS] = LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
  caps[POLYGONALCAPS] =
      PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED | PC_WIDESTYLED | PC_INTERIORS;
  caps[TEXTCAPS] = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_ANY | TC_SF_X_YINDEP | TC_SA_DOUBLE | TC_SA_INTEGER |
                   TC_SA_CONTIN | TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE | TC_VA_ABLE;
  caps[CLIPCAPS] = CP_RECTANGLE;
  caps[RASTERCAPS] = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
                     RC_FLOODFILL | RC_STRETCHDIB | RC_DEVBITS;
  caps[ASPECTX] = 36;
  caps[ASPECTY] = 36;
  caps[ASPECTXY] = 51;
  caps[LOGPIXELSX] = 96;
  caps[LOGPIXELSY] = 96;
  caps[NUMRESERVED] = 20;
  caps[COLORRES] = 24;
  caps[VREFRESH] = 60;
  caps[DESKTOPVERTRES] = height;
  caps[DESKTOPHORZRES] = width;
  return caps;
}

}  // namespace

const DeviceCaps &ScreenCaps() {
  std::lock_guard<std::mutex> hold(g_screenLock);
  static DeviceCaps caps;
  caps = MakeScreenCaps(g_screenWidth, g_screenHeight);
  return caps;
}

SurfaceRef ScreenSurface() {
  std::lock_guard<std::mutex> hold(g_screenLock);
  if (!g_pScreen) g_pScreen = std::make_shared<Surface>(g_screenWidth, g_screenHeight, PixelFormat::Rgb24());
  return g_pScreen;
}

void SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> hold(g_screenLock);
  g_screenWidth = width;
  g_screenHeight = height;
  g_pScreen.reset();
}

HDC CreateDeviceContext(DcKind kind, const DeviceCaps &caps, SurfaceRef surface) {
  auto dc = std::make_shared<DeviceContext>(kind, caps);
  DcState &state = dc->State();
  state.pen = Selected(StockObject(BLACK_PEN), ReferenceObject(StockObject(BLACK_PEN)));
  state.brush = Selected(StockObject(WHITE_BRUSH), ReferenceObject(StockObject(WHITE_BRUSH)));
  state.palette = Selected(StockObject(DEFAULT_PALETTE), ReferenceObject(StockObject(DEFAULT_PALETTE)));
  if (HGDIOBJ font = StockObject(SYSTEM_FONT)) state.font = Selected(font, ReferenceObject(font));
  if (kind == DcKind::kMemory) {
    HBITMAP stock = StockBitmap();
    auto bitmap = ReferenceObjectAs<BitmapObject>(stock);
    state.bitmap = Selected(stock, bitmap);
    surface = bitmap->PixelsRef();
  }
  dc->SetTarget(std::move(surface));
  HDC hdc = static_cast<HDC>(InsertObject(dc));
  dc->SetHandle(hdc);
  return hdc;
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

namespace {

bool IsDisplayName(const char16_t *name) {
  static const char16_t kDisplay[] = u"DISPLAY";
  if (!name) return false;
  size_t i = 0;
  for (; name[i] && kDisplay[i]; ++i) {
    char16_t c = name[i] >= u'a' && name[i] <= u'z' ? char16_t(name[i] - 32) : name[i];
    if (c != kDisplay[i]) return false;
  }
  return name[i] == 0 && kDisplay[i] == 0;
}

// A name in the ANSI code page (a printer's may be Cyrillic).
std::u16string Widen(const char *text) {
  if (!text) return std::u16string();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::u16string wide(size_t(n > 0 ? n : 1), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return wide;
}

// The display, or a printer named by the device (the driver then being
// "WINSPOOL" or none): printer DCs drive the printer's graphics driver.
HDC CreateDisplayDC(LPCWSTR driver, LPCWSTR device, bool information, const DEVMODEW *devmode = nullptr) {
  if (!IsDisplayName(driver) && !(driver == nullptr && IsDisplayName(device)))
    return CreatePrinterDC(device, devmode, information);
  return CreateDeviceContext(information ? DcKind::kInformation : DcKind::kScreen, ScreenCaps(),
                             information ? nullptr : ScreenSurface());
}

}  // namespace

extern "C" {

WINGDIAPI HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (!hdc) return CreateDeviceContext(DcKind::kMemory, ScreenCaps(), nullptr);
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return nullptr;
  return CreateDeviceContext(DcKind::kMemory, dc->Caps(), nullptr);
}

WINGDIAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW *pdm) {
  return CreateDisplayDC(pwszDriver, pwszDevice, false, pdm);
}

WINGDIAPI HDC WINAPI CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR, const DEVMODEA *pdm) {
  std::u16string driver = Widen(pszDriver), device = Widen(pszDevice);
  std::vector<BYTE> devmode = pdm ? quiv::spool::DevModeWFromA(pdm) : std::vector<BYTE>();
  return CreateDisplayDC(pszDriver ? driver.c_str() : nullptr, pszDevice ? device.c_str() : nullptr, false,
                         devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW *>(devmode.data()));
}

WINGDIAPI HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR, const DEVMODEW *pdm) {
  return CreateDisplayDC(pszDriver, pszDevice, true, pdm);
}

WINGDIAPI HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR, const DEVMODEA *pdm) {
  std::u16string driver = Widen(pszDriver), device = Widen(pszDevice);
  std::vector<BYTE> devmode = pdm ? quiv::spool::DevModeWFromA(pdm) : std::vector<BYTE>();
  return CreateDisplayDC(pszDriver ? driver.c_str() : nullptr, pszDevice ? device.c_str() : nullptr, true,
                         devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW *>(devmode.data()));
}

// The DC's objects are deselected: an object that was only selected there
// can be deleted afterwards.
WINGDIAPI BOOL WINAPI DeleteDC(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  ReleasePrinterDC(hdc);
  if (auto *bitmap = dc->State().bitmap.As<BitmapObject>(); bitmap && bitmap->Holder() == hdc) bitmap->SetHolder(nullptr);
  while (dc->SaveLevel() > 0) dc->Restore(1);
  dc->State() = DcState{};
  dc->SetTarget(nullptr);
  return RemoveObject(hdc);
}

WINGDIAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return 0;
  return dc->GetCap(index);
}

WINGDIAPI int WINAPI SaveDC(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return 0;
  return dc->Save();
}

WINGDIAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return FALSE;
  return dc->Restore(nSavedDC);
}

// Drawing is done when each call returns: nothing is batched.
WINGDIAPI BOOL WINAPI GdiFlush(void) { return TRUE; }

}  // extern "C"
