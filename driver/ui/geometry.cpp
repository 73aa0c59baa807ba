// Page geometry of a job, stored in the DEVMODE for the graphics driver.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "driver_devmode.h"
#include "model_data.h"

namespace {

// Works out a page's printable area, offsets and physical size from the printer's model data and
// the job's settings. GetDevModeGeometry reads the portrait values, adjusts the margins, turns
// everything for landscape and then converts to pixels and millimetres. Lengths are counted in
// 1/10000 inch by the time they meet the resolution. The helpers leave their output alone when a
// key cannot be read, so the zero set beforehand serves as the default.
bool ReadInteger(CDatFile &dat, LPCWSTR key, int64_t *value) {
  LONG number = 0;
  if (FAILED(dat.GetInteger(key, &number))) return false;
  *value = number;
  return true;
}

bool ReadFixed(CDatFile &dat, LPCWSTR key, int64_t *value) {
  LONG number = 0;
  if (FAILED(dat.GetFixed(key, &number))) return false;
  *value = number;
  return true;
}

bool FitsField(int64_t value) { return value >= 0 && value <= 0xFFFF; }

}  // namespace

BOOL GetDevModeGeometry(HANDLE hPrinter, DriverDevMode *pdm) {
  if (!pdm || !IsCompleteDevMode(&pdm->dm)) return FALSE;
  CDatFile dat;
  // This selects the job's media, quality, bin and paper in dat, so it must precede the reads,
  // whose answers depend on that selection.
  if (!PrepareDatForDevMode(hPrinter, &dat, &pdm->dm, FALSE)) return FALSE;

  int64_t units = 0, angle = 0;
  ReadInteger(dat, u"Units", &units);
  ReadInteger(dat, u"LandscapeAngle", &angle);
  int64_t xres = 0, yres = 0;
  const bool lowMemory = pdm->LowMemoryMode != 0;
  if (!ReadInteger(dat, lowMemory ? u"LowMemHorzRes" : u"RenderHorzRes", &xres) ||
      !ReadInteger(dat, lowMemory ? u"LowMemVertRes" : u"RenderVertRes", &yres))
    return FALSE;
  int64_t width = 0, height = 0;
  const bool hasSize = ReadFixed(dat, u"WidthInUnits", &width) && ReadFixed(dat, u"HeightInUnits", &height);
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  ReadFixed(dat, u"LeftMargin", &left);
  ReadFixed(dat, u"RightMargin", &right);
  ReadFixed(dat, u"TopMargin", &top);
  ReadFixed(dat, u"BottomMargin", &bottom);

  if (pdm->FitwellMode == 3) {
    left = right = top = bottom = 0;
  } else if (pdm->FitwellMode == 4 ||
             (pdm->FitwellMode == 0 && pdm->PageMode == 0 && pdm->dm.dmDuplex == DMDUP_HORIZONTAL && pdm->AutoDuplex)) {
    // Both sides take the larger margin, which centres the printable area: left 2500 and right
    // 1250 become 2500 each. The swap for Rotate180 then changes nothing.
    left = right = std::max(left, right);
    top = bottom = std::max(top, bottom);
  }
  if (pdm->Rotate180) {
    std::swap(left, right);
    std::swap(top, bottom);
  }

  bool millimetres = units != 0;
  int64_t customIndex = 0;
  LONG paper = 0;
  if (ReadInteger(dat, u"CustomPaperIndex", &customIndex) && SUCCEEDED(dat.GetIndex(u"PaperSize", nullptr, &paper)) &&
      paper == customIndex) {
    millimetres = pdm->CustomPaperMetric != 0;
    // Both scales lead to 1/10000 of the unit: 850 hundredths of an inch give 85000, and 2100
    // tenths of a millimetre give 2100000, which the later conversion turns into 82677.
    const int64_t scale = millimetres ? 1000 : 100;
    width = int64_t{pdm->CustomPaperWidth} * scale;
    height = int64_t{pdm->CustomPaperHeight} * scale;
  } else if (!hasSize) {
    return FALSE;
  }

  // Cleared before the landscape turn, so at an angle of 90 or 270 the zero margins end up on the
  // left and right.
  if (pdm->Banner) top = bottom = 0;

  if (pdm->dm.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(xres, yres);
    std::swap(width, height);
    // The copies are needed because each assignment below overwrites a margin that another one
    // still reads. At other angles the margins stay where they are, though size and resolution are
    // swapped.
    const int64_t l = left, r = right, t = top, b = bottom;
    if (angle == 270) {
      left = t, right = b, top = r, bottom = l;
    } else if (angle == 90) {
      left = b, right = t, top = l, bottom = r;
    }
  }

  if (millimetres) {
    width = width * 10 / 254;
    height = height * 10 / 254;
  }

  const int64_t printableX = width - right - left;
  const int64_t printableY = height - bottom - top;
  // A width of 85000 with margins of 2500 leaves 80000, which at 600 dpi is 4800 pixels, and 203
  // millimetres after truncation.
  const int64_t widthPixels = printableX * xres / 10000;
  const int64_t heightPixels = printableY * yres / 10000;
  const int64_t widthMm = printableX * 254 / 100000;
  const int64_t heightMm = printableY * 254 / 100000;
  // Offsets round up so that printing does not start inside the margin: 1251 at 600 dpi is 75.06
  // pixels and becomes 76.
  const int64_t leftPixels = (left * xres + 9999) / 10000;
  const int64_t topPixels = (top * yres + 9999) / 10000;
  const int64_t physicalX = width * xres / 10000;
  const int64_t physicalY = height * yres / 10000;

  // A page that the 16-bit fields cannot hold, or with nothing printable,
  // is refused rather than stored wrapped.
  if (xres <= 0 || yres <= 0 || widthPixels <= 0 || heightPixels <= 0 || left < 0 || top < 0 || right < 0 || bottom < 0)
    return FALSE;
  for (int64_t value : {xres, yres, widthPixels, heightPixels, widthMm, heightMm, leftPixels, topPixels, physicalX, physicalY}) {
    if (!FitsField(value)) return FALSE;
  }

  // The first write to pdm comes after the last check, which is what keeps the old geometry intact
  // on FALSE.
  pdm->HorzRes = static_cast<WORD>(xres);
  pdm->VertRes = static_cast<WORD>(yres);
  pdm->PrintableWidthMm = static_cast<WORD>(widthMm);
  pdm->PrintableHeightMm = static_cast<WORD>(heightMm);
  pdm->PrintableWidth = static_cast<WORD>(widthPixels);
  pdm->PrintableHeight = static_cast<WORD>(heightPixels);
  pdm->PrintableLeft = static_cast<WORD>(leftPixels);
  pdm->PrintableTop = static_cast<WORD>(topPixels);
  pdm->PhysicalWidth = static_cast<WORD>(physicalX);
  pdm->PhysicalHeight = static_cast<WORD>(physicalY);
  return TRUE;
}
