// Image lists: images of one size kept as pixels with a mask (a pixel of
// the mask set: transparent), made from bitmaps cut into images of the
// list's width (ImageList_Add with a mask bitmap, ImageList_AddMasked with a
// colour that becomes transparent and black, as Windows stores it), from
// icons (ImageList_ReplaceIcon) or from a bitmap resource (ImageList_LoadImage);
// drawn opaque on the background colour, transparent, as the mask, or
// blended with the highlight colour (ILD_FOCUS, ILD_SELECTED).

#include <algorithm>
#include <vector>

#include "quiv/user/comctl.h"

// Keeps images as plain pixel and mask vectors and builds GDI bitmaps from them just for the time
// of a draw. Bitmaps come in through ReadBitmap and are cut up by AddStrip, while icons are scaled
// straight into an image. Each stored image holds exactly cx * cy pixels and as many mask bytes,
// and MakeBitmap indexes them on that assumption. Drawing combines a black and white mask with a
// colour bitmap whose transparent pixels are black. The handle is the address of this record, so
// it must not be used after ImageList_Destroy.
struct _IMAGELIST {
  int cx = 0, cy = 0;
  // ILC_MASK is the one bit the code here consults; it decides whether masks are stored and
  // whether they take part in drawing.
  UINT flags = 0;
  int grow = 4;
  // CLR_NONE means no background, so a masked image is drawn transparent even without
  // ILD_TRANSPARENT.
  COLORREF background = CLR_NONE;
  struct Image {
    std::vector<COLORREF> pixels;  // 0x00BBGGRR, top row first
    std::vector<BYTE> mask;        // 1: transparent
  };
  std::vector<Image> images;
};

namespace quiv::user {

namespace {

// A bitmap's pixels, top row first, as COLORREFs.
bool ReadBitmap(HBITMAP bitmap, int *width, int *height, std::vector<COLORREF> *pixels) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  *width = info.bmWidth;
  *height = info.bmHeight;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for the top row first, which is the order the vectors keep. At 32 bits
  // a pixel the rows need no padding, so width * height DWORDs hold the whole bitmap.
  bmi.bmiHeader.biHeight = -info.bmHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bits(size_t(info.bmWidth) * size_t(info.bmHeight));
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), bits.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // A short read counts as failure, so callers do not get a partly filled picture; the output
  // vector is still untouched here.
  if (lines != info.bmHeight) return false;
  pixels->resize(bits.size());
  // A DIB pixel is 0x00RRGGBB and a COLORREF 0x00BBGGRR, so red and blue change places: 0x00112233
  // becomes 0x00332211. The top byte is dropped, which lets later code compare colours for
  // equality.
  for (size_t i = 0; i < bits.size(); ++i) (*pixels)[i] = RGB(BYTE(bits[i] >> 16), BYTE(bits[i] >> 8), BYTE(bits[i]));
  return true;
}

// Cuts a strip of images into the list; the index of the first, or -1.
int AddStrip(HIMAGELIST list, const std::vector<COLORREF> &pixels, int width, int height, const std::vector<BYTE> *mask) {
  // A strip narrower than one image adds nothing and reports failure. The mask, when given, must
  // have the same width and height as the pixels, since both are read at one index.
  if (!list || width < list->cx) return -1;
  int first = int(list->images.size());
  // Whole images alone are cut: a strip 50 wide with images 16 wide gives three, starting at 0, 16
  // and 32, and the last two columns are dropped.
  for (int left = 0; left + list->cx <= width; left += list->cx) {
    _IMAGELIST::Image image;
    // The image starts black and opaque, so when the strip is shorter than the list's height the
    // rows below it stay that way. Rows beyond the list's height are ignored.
    image.pixels.assign(size_t(list->cx) * size_t(list->cy), RGB(0, 0, 0));
    image.mask.assign(image.pixels.size(), 0);
    for (int y = 0; y < std::min(height, list->cy); ++y)
      for (int x = 0; x < list->cx; ++x) {
        size_t from = size_t(y) * size_t(width) + size_t(left + x), to = size_t(y) * size_t(list->cx) + size_t(x);
        image.pixels[to] = pixels[from];
        if (mask && (list->flags & ILC_MASK)) image.mask[to] = (*mask)[from];
      }
    list->images.push_back(std::move(image));
  }
  // Taken before the loop, this is the index of the first new image; the others follow it in order
  // from left to right.
  return first;
}

// One image as a bitmap of the list's size: its colours, transparent
// pixels black; or its mask, transparent white.
HBITMAP MakeBitmap(const _IMAGELIST::Image &image, int cx, int cy, bool mask, COLORREF blend) {
  // The size passed must be the image's own, because it sets the row length used to index the
  // vectors. The caller owns the bitmap returned and has to delete it; null means it could not be
  // made.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  bmi.bmiHeader.biHeight = -cy;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto *out = static_cast<DWORD *>(bits);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      size_t i = size_t(y) * size_t(cx) + size_t(x);
      COLORREF c = image.pixels[i];
      // Every other pixel takes the blend colour, as the classic look dithers it.
      if (blend != CLR_NONE && ((x + y) & 1)) c = blend;
      // The mask is applied after the blend, so a transparent pixel that fell on the dither
      // pattern still turns black. Otherwise the OR that draws the colours would leave highlight
      // dots around the image.
      if (mask)
        c = image.mask[i] ? RGB(255, 255, 255) : RGB(0, 0, 0);
      else if (image.mask[i])
        c = RGB(0, 0, 0);
      out[i] = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
    }
  return bitmap;
}

}  // namespace

}  // namespace quiv::user

using namespace quiv::user;

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  auto *list = new _IMAGELIST;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  list->grow = std::max(1, cGrow);
  // The initial count just reserves room and is held to 0..1024; the list starts empty and can
  // grow past it.
  list->images.reserve(size_t(std::clamp(cInitial, 0, 1024)));
  return list;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  if (!himl) return FALSE;
  delete himl;
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) { return himl ? int(himl->images.size()) : 0; }

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy) {
  if (!himl || !cx || !cy) return FALSE;
  *cx = himl->cx;
  *cy = himl->cy;
  return TRUE;
}

// Returns the colour it replaces, so a caller can put it back. Setting CLR_NONE makes later masked
// draws with a default background transparent.
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  if (!himl) return CLR_NONE;
  COLORREF previous = himl->background;
  himl->background = clrBk;
  return previous;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) { return himl ? himl->background : CLR_NONE; }

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  int width, height, maskWidth, maskHeight;
  std::vector<COLORREF> pixels, maskPixels;
  if (!himl || !ReadBitmap(hbmImage, &width, &height, &pixels)) return -1;
  // The mask starts opaque and has the image's size. Where the mask bitmap is smaller, or cannot
  // be read, the pixels it does not cover remain opaque.
  std::vector<BYTE> mask(pixels.size(), 0);
  if (hbmMask && ReadBitmap(hbmMask, &maskWidth, &maskHeight, &maskPixels))
    for (int y = 0; y < std::min(height, maskHeight); ++y)
      for (int x = 0; x < std::min(width, maskWidth); ++x)
        mask[size_t(y) * size_t(width) + size_t(x)] = maskPixels[size_t(y) * size_t(maskWidth) + size_t(x)] != RGB(0, 0, 0);
  return AddStrip(himl, pixels, width, height, hbmMask ? &mask : nullptr);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  int width, height;
  std::vector<COLORREF> pixels;
  if (!himl || !ReadBitmap(hbmImage, &width, &height, &pixels)) return -1;
  // CLR_DEFAULT: the colour of the top-left pixel.
  if (crMask == CLR_DEFAULT) crMask = pixels[0];
  // The match is exact, with no tolerance for near colours. Matching pixels keep their colour in
  // the list and are turned black by MakeBitmap when drawn.
  std::vector<BYTE> mask(pixels.size(), 0);
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] == crMask) mask[i] = 1;
  return AddStrip(himl, pixels, width, height, &mask);
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  // An index of -1 appends; any other must name an existing image, which is replaced in place so
  // that the other indexes hold.
  if (!himl || i < -1 || i >= int(himl->images.size())) return -1;
  ICONINFO info{};
  if (!hicon || !GetIconInfo(hicon, &info)) return -1;
  int width = 0, height = 0, maskWidth = 0, maskHeight = 0;
  std::vector<COLORREF> pixels, maskPixels;
  bool read =
      ReadBitmap(info.hbmColor, &width, &height, &pixels) && ReadBitmap(info.hbmMask, &maskWidth, &maskHeight, &maskPixels);
  // GetIconInfo hands over copies of both bitmaps, so they are deleted here whether or not the
  // reading succeeded.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (!read) return -1;
  // The icon scaled to the list's size, nearest pixel.
  _IMAGELIST::Image image;
  image.pixels.resize(size_t(himl->cx) * size_t(himl->cy));
  image.mask.resize(image.pixels.size());
  for (int y = 0; y < himl->cy; ++y)
    for (int x = 0; x < himl->cx; ++x) {
      // Each target pixel takes the source pixel at the same proportion: with a 32 pixel icon and
      // a 16 pixel list, column 5 reads column 10. The mask position is derived from the colour
      // position because the two bitmaps may differ in size.
      int sx = x * width / himl->cx, sy = y * height / himl->cy;
      int my = sy * maskHeight / height, mx = sx * maskWidth / width;
      size_t to = size_t(y) * size_t(himl->cx) + size_t(x);
      // Without ILC_MASK the mask byte stays 0, so the whole icon is kept as opaque pixels.
      image.mask[to] = (himl->flags & ILC_MASK) && maskPixels[size_t(my) * size_t(maskWidth) + size_t(mx)] != RGB(0, 0, 0);
      image.pixels[to] = image.mask[to] ? RGB(0, 0, 0) : pixels[size_t(sy) * size_t(width) + size_t(sx)];
    }
  if (i == -1) {
    himl->images.push_back(std::move(image));
    return int(himl->images.size()) - 1;
  }
  himl->images[size_t(i)] = std::move(image);
  return i;
}

// An index of -1 empties the list. Removing one image moves those after it down by one, so indexes
// a caller kept above it are out of date.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  if (!himl || i < -1 || i >= int(himl->images.size())) return FALSE;
  if (i == -1)
    himl->images.clear();
  else
    himl->images.erase(himl->images.begin() + i);
  return TRUE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
                             UINT fStyle) {
  if (!himl || i < 0 || i >= int(himl->images.size()) || !hdcDst) return FALSE;
  const _IMAGELIST::Image &image = himl->images[size_t(i)];
  // A zero or negative extent means the full image size, and a larger one is cut back to it. Part
  // of an image is thus taken from its top-left corner, without scaling.
  int cx = dx > 0 ? std::min(dx, himl->cx) : himl->cx, cy = dy > 0 ? std::min(dy, himl->cy) : himl->cy;
  if (rgbBk == CLR_DEFAULT) rgbBk = himl->background;
  COLORREF blend = CLR_NONE;
  // Both styles give the same dither. The colour asked for is used unless it is CLR_DEFAULT or
  // CLR_NONE, which stand for the system highlight colour here.
  if (fStyle & (ILD_FOCUS | ILD_SELECTED))
    blend = rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
  HDC memory = CreateCompatibleDC(hdcDst);
  bool masked = (himl->flags & ILC_MASK) != 0;
  if (fStyle & ILD_MASK) {
    HBITMAP maskBitmap = MakeBitmap(image, himl->cx, himl->cy, true, CLR_NONE);
    HGDIOBJ old = SelectObject(memory, maskBitmap);
    BitBlt(hdcDst, x, y, cx, cy, memory, 0, 0, SRCCOPY);
    // The bitmap must be selected out of the memory DC before DeleteObject, which is why the old
    // object is put back first in each branch.
    SelectObject(memory, old);
    DeleteObject(maskBitmap);
    DeleteDC(memory);
    return TRUE;
  }
  HBITMAP colour = MakeBitmap(image, himl->cx, himl->cy, false, blend);
  // A list without masks is drawn opaque whatever the style says. CLR_NONE as background forces
  // the transparent way, so the brush below does not receive it.
  bool transparent = masked && ((fStyle & ILD_TRANSPARENT) || rgbBk == CLR_NONE);
  if (transparent) {
    // The mask clears the image's place, the colours go into it.
    HBITMAP maskBitmap = MakeBitmap(image, himl->cx, himl->cy, true, CLR_NONE);
    HGDIOBJ old = SelectObject(memory, maskBitmap);
    // In the mask white is transparent: ANDing with white keeps the destination and with black
    // clears it. ORing the colours then fills the cleared places and leaves the rest, since
    // transparent pixels are black there.
    BitBlt(hdcDst, x, y, cx, cy, memory, 0, 0, SRCAND);
    SelectObject(memory, colour);
    BitBlt(hdcDst, x, y, cx, cy, memory, 0, 0, SRCPAINT);
    SelectObject(memory, old);
    DeleteObject(maskBitmap);
  } else {
    if (masked) {
      // Opaque: the transparent pixels take the background colour.
      HBRUSH brush = CreateSolidBrush(rgbBk);
      RECT r{x, y, x + cx, y + cy};
      FillRect(hdcDst, &r, brush);
      DeleteObject(brush);
      HBITMAP maskBitmap = MakeBitmap(image, himl->cx, himl->cy, true, CLR_NONE);
      HGDIOBJ old = SelectObject(memory, maskBitmap);
      BitBlt(hdcDst, x, y, cx, cy, memory, 0, 0, SRCAND);
      SelectObject(memory, old);
      DeleteObject(maskBitmap);
      old = SelectObject(memory, colour);
      BitBlt(hdcDst, x, y, cx, cy, memory, 0, 0, SRCPAINT);
      SelectObject(memory, old);
    } else {
      HGDIOBJ old = SelectObject(memory, colour);
      BitBlt(hdcDst, x, y, cx, cy, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
    }
  }
  DeleteObject(colour);
  DeleteDC(memory);
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  // Zero extents give the whole image, and the two defaults choose the list's own background and
  // the system highlight colour.
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType, UINT uFlags) {
  if (uType != IMAGE_BITMAP) return nullptr;
  // The bitmap is deleted at the end, which must not happen to a shared one, so LR_SHARED is taken
  // out of the flags.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags & ~LR_SHARED));
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  // Without a width the images are taken to be square: a bitmap of 96 by 16 gives six images of 16
  // by 16.
  if (cx <= 0) cx = info.bmHeight;
  HIMAGELIST list =
      ImageList_Create(cx, info.bmHeight, ILC_COLOR24 | (crMask != CLR_NONE ? ILC_MASK : 0), info.bmWidth / cx, cGrow);
  if (list) {
    // CLR_NONE means no transparent colour, and the list is then made without a mask. If nothing
    // could be added, as when one image is wider than the bitmap, the list is destroyed and the
    // caller gets null.
    int added = crMask != CLR_NONE ? ImageList_AddMasked(list, bitmap, crMask) : ImageList_Add(list, bitmap, nullptr);
    if (added < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  DeleteObject(bitmap);
  return list;
}

HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType, UINT uFlags) {
  // A numeric resource id travels in the pointer itself and must not be read as text, so it is
  // passed on unconverted.
  if (IS_INTRESOURCE(lpbmp)) return ImageList_LoadImageW(hi, reinterpret_cast<LPCWSTR>(lpbmp), cx, cGrow, crMask, uType, uFlags);
  std::u16string name = quiv::WideFromAnsiArg(lpbmp);
  return ImageList_LoadImageW(hi, reinterpret_cast<LPCWSTR>(name.c_str()), cx, cGrow, crMask, uType, uFlags);
}
