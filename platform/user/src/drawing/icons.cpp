// Icons, cursors and bitmaps: LoadIcon, LoadCursor, LoadBitmap and
// LoadImage from a module's resources (RT_GROUP_ICON and RT_ICON,
// RT_GROUP_CURSOR and RT_CURSOR, RT_BITMAP) or from .ico, .cur and .bmp
// files; the system's own icons, cursors and OBM_ bitmaps;
// CreateIconIndirect, GetIconInfo, CopyIcon, CopyImage, DestroyIcon and
// DrawIcon(Ex).
//
// An icon is a pair of bitmaps: the AND mask (monochrome) and the colour
// image XORed over what the mask left, as Windows draws them.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/drawing.h"
#include "quiv/user/icons.h"

namespace quiv::user {

namespace {

// Turns resource data, file data and built-in pictures into GDI bitmaps, and keeps a record for
// each icon and cursor under a handle of its own. Loading runs through LoadImageWide, which picks
// the source; icons and cursors end in AddIcon, while plain bitmaps are returned as bare GDI
// handles without a record. The later calls find the record under g_iconLock, copy it or take it
// out, and do their GDI work after letting the lock go. The same lock guards the shared images,
// and it is not recursive, so nothing that takes it may be called while it is held.
struct Icon {
  bool isIcon = true;
  // The centre for icons. For cursors it comes from the resource, the file or the caller, and it
  // is scaled when a copy changes size.
  POINT hotspot{};
  int width = 0, height = 0;
  HBITMAP mask = nullptr;   // 1 bpp, width x height
  HBITMAP color = nullptr;  // the screen's format
  bool shared = false;      // LR_SHARED and the system's: never destroyed
};

// Handles are multiples of 4 in a range of their own, so no GDI or window
// handle is ever taken for one.
constexpr uintptr_t kFirstHandle = 0x00E00000;

// Guards the icon table, the next handle and the shared images.
std::mutex g_iconLock;
std::map<HICON, std::unique_ptr<Icon>> &Icons() {
  // Allocated once and not deleted, so no destructor at process exit can take the table away from
  // code that still runs then.
  static auto *icons = new std::map<HICON, std::unique_ptr<Icon>>;
  return *icons;
}
// Only grows, by 4 for each icon, so the handle of a destroyed icon is not soon given to a new one
// and a stale handle simply fails to be found.
uintptr_t g_nextHandle = kFirstHandle;

// Shared images by (module, type, name, width, height).
using SharedKey = std::tuple<HINSTANCE, UINT, std::u16string, int, int>;
// Holds icons, cursors and bitmaps alike; the type in the key keeps apart equal names of different
// kinds.
std::map<SharedKey, HANDLE> &SharedImages() {
  static auto *shared = new std::map<SharedKey, HANDLE>;
  return *shared;
}

// Takes ownership of the record and takes g_iconLock itself, so callers must not hold it. The
// first icon gets 0x00E00000 and the next 0x00E00004.
HICON AddIcon(std::unique_ptr<Icon> icon) {
  std::lock_guard<std::mutex> hold(g_iconLock);
  HICON handle = reinterpret_cast<HICON>(g_nextHandle);
  g_nextHandle += 4;
  Icons()[handle] = std::move(icon);
  return handle;
}

// Under g_iconLock.
Icon *Find(HICON handle) {
  // The pointer is good only while the lock is held, since DestroyIcon may erase the record
  // afterwards. Callers that need the data longer copy the record.
  auto it = Icons().find(handle);
  return it == Icons().end() ? nullptr : it->second.get();
}

// Gives numeric ids and strings one form for the key: id 101 becomes "#101", and letters are put
// in upper case so that names differing only in case share an entry.
std::u16string NameKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + Utf16FromUtf8(std::to_string(reinterpret_cast<uintptr_t>(name)));
  return Upcase(WideArg(name));
}

// Each DC taken here has to be given back with ReleaseDC(nullptr, dc).
HDC ScreenDC() { return GetDC(nullptr); }

// A monochrome bitmap from 1-bpp DIB rows (bottom-up, 32-bit aligned).
HBITMAP MaskFromDib(int width, int height, const BYTE *bits) {
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  if (!mask) return nullptr;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  // Entry 0 stays black from the zeroed structure and entry 1 is white, so a set bit in the data
  // is a set bit in the mask, which leaves the screen as it is.
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  HDC screen = ScreenDC();
  SetDIBits(screen, mask, 0, UINT(height), bits, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return mask;
}

// A bitmap in the screen's format from a DIB header, its colours and bits.
HBITMAP ColorFromDib(const BITMAPINFO *info, const BYTE *bits, bool section) {
  HDC screen = ScreenDC();
  HBITMAP bitmap;
  // A DIB section keeps the depth and layout of the data and is filled in a second step. The other
  // branch converts to the screen's format while creating the bitmap.
  if (section) {
    void *pixels = nullptr;
    bitmap = CreateDIBSection(screen, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // A top-down DIB has a negative height, so the number of rows is its absolute value.
    if (bitmap) SetDIBits(screen, bitmap, 0, UINT(std::abs(info->bmiHeader.biHeight)), bits, info, DIB_RGB_COLORS);
  } else {
    bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// The number of 4-byte entries between header and pixels: the three channel masks for
// BI_BITFIELDS, otherwise the palette. A 4-bit image with biClrUsed 0 has the full 16 entries.
size_t ColorCount(const BITMAPINFOHEADER &h) {
  if (h.biBitCount > 8) return h.biCompression == BI_BITFIELDS ? 3 : 0;
  return h.biClrUsed ? h.biClrUsed : size_t(1) << h.biBitCount;
}

// DIB rows are padded to 32 bits. A 1-bit row of 33 pixels needs (33 + 31) / 32 = 2 words, that is
// 8 bytes.
size_t RowBytes(int width, int bits) { return size_t((width * bits + 31) / 32) * 4; }

// An icon or cursor image (the data of an RT_ICON or an .ico entry): a
// DIB of twice the height, the colour rows then the mask rows.
std::unique_ptr<Icon> IconFromImage(const BYTE *data, size_t size, bool isIcon, POINT hotspot) {
  if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  // Copied out rather than cast, because the image may start at an address that is not aligned for
  // the header.
  memcpy(&h, data, sizeof h);
  // The height limit is twice the width limit because it counts the colour and mask rows together.
  // Bounding both also keeps the size sums below small.
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biWidth > 256 || h.biHeight <= 0 || h.biHeight > 512 ||
      h.biPlanes != 1)
    return nullptr;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
  if (h.biCompression != BI_RGB) return nullptr;
  // The header's height covers both halves: 32 x 64 in the header is a 32 x 32 picture.
  int width = h.biWidth, height = h.biHeight / 2;
  size_t colors = ColorCount(h);
  size_t colorBytes = RowBytes(width, h.biBitCount) * size_t(height);
  size_t maskBytes = RowBytes(width, 1) * size_t(height);
  size_t headerBytes = h.biSize + colors * sizeof(RGBQUAD);
  // Header, colours, pixels and mask must all lie inside the data. For 32 x 32 at 4 bits that is
  // 40 + 64 + 512 + 128 = 744 bytes.
  if (headerBytes + colorBytes + maskBytes > size) return nullptr;

  // The header is rebuilt so that it can be changed without touching the source. The colours are
  // read from after biSize bytes, which may be more than the basic header, and are put right
  // behind the shortened one.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
  memcpy(info.data(), data, sizeof(BITMAPINFOHEADER));
  memcpy(info.data() + sizeof(BITMAPINFOHEADER), data + h.biSize, colors * sizeof(RGBQUAD));
  auto *bmi = reinterpret_cast<BITMAPINFO *>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Set to the real height so that only the colour rows are read as pixels. The stored image size
  // is cleared because it may count the mask too, and zero is allowed for BI_RGB.
  bmi->bmiHeader.biHeight = height;
  bmi->bmiHeader.biSizeImage = 0;

  auto icon = std::make_unique<Icon>();
  icon->isIcon = isIcon;
  // The hotspot passed in counts only for cursors; an icon gets its centre.
  icon->hotspot = isIcon ? POINT{width / 2, height / 2} : hotspot;
  icon->width = width;
  icon->height = height;
  icon->color = ColorFromDib(bmi, data + headerBytes, false);
  // The mask rows start straight after the last colour row.
  icon->mask = MaskFromDib(width, height, data + headerBytes + colorBytes);
  // Either bitmap may have failed, and the record does not delete its bitmaps, so the one that was
  // made has to be freed here.
  if (!icon->color || !icon->mask) {
    DeleteObject(icon->color);
    DeleteObject(icon->mask);
    return nullptr;
  }
  return icon;
}

// One entry of an icon or cursor directory, wherever it came from.
struct DirEntry {
  int width, height, bits;
  // The entry's place in its directory.
  size_t index;
};

// The entry Windows would take: the size nearest the one asked for, then
// the most colours the screen shows.
size_t BestEntry(const std::vector<DirEntry> &entries, int cx, int cy) {
  // Callers must pass at least one entry; both refuse an empty directory beforehand.
  size_t best = 0;
  long bestScore = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirEntry &e = entries[i];
    long sizeOff = std::abs(e.width - cx) + std::abs(e.height - cy);
    int bits = e.bits > 24 ? 24 : e.bits;  // the screen has 24 bits
    // The depth is at most 24, below the 64 that one pixel of size is worth, so size decides
    // first. Asked for 32 x 32, a 4-bit image of that size scores 64004, a 32-bit one 64024 and a
    // 48 x 48 one at 32 bits 61976.
    long score = (1000 - sizeOff) * 64 + bits;
    // Only a higher score replaces the choice, so the earlier entry wins a tie, for instance
    // between 24 and 32 bits of the same size.
    if (score > bestScore) bestScore = score, best = i;
  }
  return best;
}

HMODULE Module(HINSTANCE instance) { return instance ? instance : GetModuleHandleW(nullptr); }

// An icon or cursor from a module's group resource.
HICON IconFromResource(HINSTANCE instance, LPCWSTR name, bool isIcon, int cx, int cy) {
  HMODULE module = Module(instance);
  // Loading takes two lookups: the group resource lists the sizes on offer, and the entry picked
  // gives the id of a second resource that holds the image.
  HRSRC group = FindResourceW(module, name, isIcon ? MAKEINTRESOURCEW(14) : MAKEINTRESOURCEW(12));
  if (!group) return nullptr;
  const BYTE *dir = static_cast<const BYTE *>(LockResource(LoadResource(module, group)));
  DWORD size = SizeofResource(module, group);
  if (!dir || size < 6) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  WORD count;
  memcpy(&count, dir + 4, 2);
  // A resource entry is 14 bytes and ends in a 2-byte id, where an entry in a file is 16 bytes and
  // ends in a 4-byte offset.
  constexpr size_t kEntry = 14;
  // The whole directory must fit before an entry is read: three entries need 6 + 3 * 14 = 48
  // bytes.
  if (6 + size_t(count) * kEntry > size || count == 0) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  std::vector<DirEntry> entries;
  std::vector<WORD> ids;
  for (size_t i = 0; i < count; ++i) {
    const BYTE *e = dir + 6 + i * kEntry;
    WORD bits, id;
    memcpy(&bits, e + 6, 2);
    memcpy(&id, e + 12, 2);
    int w, h;
    if (isIcon) {
      // The size is stored in one byte each way, so 256 does not fit and is written as 0.
      w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    } else {
      WORD cw, ch;
      memcpy(&cw, e, 2);
      memcpy(&ch, e + 2, 2);
      // Cursor entries hold words, not bytes, and their height counts the mask rows too, so it is
      // halved to compare with the size asked for.
      w = cw, h = ch / 2;
    }
    entries.push_back(DirEntry{w, h, bits, i});
    ids.push_back(id);
  }
  size_t pick = BestEntry(entries, cx, cy);
  HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(ids[pick]), isIcon ? MAKEINTRESOURCEW(3) : MAKEINTRESOURCEW(1));
  if (!image) return nullptr;
  const BYTE *data = static_cast<const BYTE *>(LockResource(LoadResource(module, image)));
  DWORD dataSize = SizeofResource(module, image);
  POINT hotspot{};
  // A cursor resource begins with its hotspot, two words ahead of the DIB. They have to be stepped
  // over, or IconFromImage would read them as the start of the header.
  if (!isIcon) {
    if (!data || dataSize < 4) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
    WORD x, y;
    memcpy(&x, data, 2);
    memcpy(&y, data + 2, 2);
    hotspot = POINT{x, y};
    data += 4, dataSize -= 4;
  }
  std::unique_ptr<Icon> icon = data ? IconFromImage(data, dataSize, isIcon, hotspot) : nullptr;
  if (!icon) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  return AddIcon(std::move(icon));
}

// An empty result stands for every failure as well as for an empty file, so callers need a single
// test.
std::vector<BYTE> ReadWholeFile(LPCWSTR path) {
  std::vector<BYTE> bytes;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(file, nullptr);
  // Files over 16 MiB are not read.
  if (size != INVALID_FILE_SIZE && size <= 16u << 20) {
    bytes.resize(size);
    DWORD got = 0;
    // A short read counts as a failure, so half a file never reaches the parsers.
    if (!ReadFile(file, bytes.data(), size, &got, nullptr) || got != size) bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

// An .ico or .cur file: a directory whose entries give each image's place.
HICON IconFromFile(LPCWSTR path, bool isIcon, int cx, int cy) {
  std::vector<BYTE> file = ReadWholeFile(path);
  if (file.empty()) return nullptr;
  auto bad = [] { return Fail(ERROR_INVALID_DATA, HICON(nullptr)); };
  if (file.size() < 6) return bad();
  WORD type, count;
  memcpy(&type, file.data() + 2, 2);
  memcpy(&count, file.data() + 4, 2);
  constexpr size_t kEntry = 16;
  // Type 1 is an icon file and type 2 a cursor file. Either is accepted whatever the caller asked
  // for, and `isIcon` decides what the result is.
  if ((type != 1 && type != 2) || count == 0 || 6 + size_t(count) * kEntry > file.size()) return bad();
  std::vector<DirEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const BYTE *e = file.data() + 6 + i * kEntry;
    WORD bits;
    memcpy(&bits, e + 6, 2);
    // In a cursor file the word at offset 6 is the hotspot's y, not a colour depth, so all its
    // entries count as 1 bit and size alone decides.
    entries.push_back(DirEntry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, type == 1 ? bits : 1, i});
  }
  const BYTE *e = file.data() + 6 + BestEntry(entries, cx, cy) * kEntry;
  DWORD bytes, offset;
  memcpy(&bytes, e + 8, 4);
  memcpy(&offset, e + 12, 4);
  // The offset is checked first so that the subtraction cannot wrap. Adding offset and length
  // instead could overflow 32 bits and pass the test.
  if (offset > file.size() || bytes > file.size() - offset) return bad();
  POINT hotspot{};
  // In a .cur file the hotspot sits in the directory entry, and the image data starts directly
  // with the DIB header.
  if (type == 2) {
    WORD x, y;
    memcpy(&x, e + 4, 2);
    memcpy(&y, e + 6, 2);
    hotspot = POINT{x, y};
  }
  std::unique_ptr<Icon> icon = IconFromImage(file.data() + offset, bytes, isIcon, hotspot);
  return icon ? AddIcon(std::move(icon)) : bad();
}

// LR_LOADMAP3DCOLORS and LR_LOADTRANSPARENT change a palette bitmap's colours.
void MapColors(BITMAPINFO *info, size_t colors, const BYTE *bits, UINT flags) {
  // Works on the colour table the caller has copied, so the resource or file data stays as it was.
  // It expects at most 8 bits per pixel and at least one row of pixels.
  auto *table = info->bmiColors;
  auto same = [](const RGBQUAD &q, BYTE r, BYTE g, BYTE b) { return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b; };
  // A COLORREF keeps red in its lowest byte while an RGBQUAD starts with blue, so the channels are
  // moved one by one.
  auto set = [](RGBQUAD &q, COLORREF c) { q = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
  if (flags & LR_LOADTRANSPARENT && colors) {
    // The first pixel (bottom-left of a bottom-up DIB) becomes the window colour.
    int bitsPer = info->bmiHeader.biBitCount;
    BYTE first = bits[0];
    // The leftmost pixel is in the high bits of the byte: 0x3A is index 0x3A at 8 bits, 3 at 4
    // bits and 0 at 1 bit.
    size_t index = bitsPer == 8 ? first : bitsPer == 4 ? first >> 4 : first >> 7;
    // The table may be shorter than the depth allows, so the index has to be checked against it.
    if (index < colors) set(table[index], GetSysColor(COLOR_WINDOW));
  }
  if (flags & LR_LOADMAP3DCOLORS)
    for (size_t i = 0; i < colors; ++i) {
      // Only these three exact greys are mapped; a shade one step away keeps its colour.
      if (same(table[i], 128, 128, 128))
        set(table[i], GetSysColor(COLOR_3DSHADOW));
      else if (same(table[i], 192, 192, 192))
        set(table[i], GetSysColor(COLOR_3DFACE));
      else if (same(table[i], 223, 223, 223))
        set(table[i], GetSysColor(COLOR_3DLIGHT));
    }
}

// A packed DIB (RT_BITMAP, or a .bmp after its file header) as a bitmap.
HBITMAP BitmapFromDib(const BYTE *data, size_t size, UINT flags) {
  if (size < sizeof(BITMAPINFOHEADER)) return Fail(ERROR_INVALID_DATA, nullptr);
  BITMAPINFOHEADER h;
  memcpy(&h, data, sizeof h);
  // Unlike an icon, a bitmap may have a negative height, meaning top-down rows, so the limit is
  // applied to the absolute value and only zero is refused.
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biWidth > 32768 || h.biHeight == 0 ||
      std::abs(h.biHeight) > 32768 || h.biPlanes != 1 ||
      (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
       h.biBitCount != 32) ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
    return Fail(ERROR_INVALID_DATA, nullptr);
  size_t colors = ColorCount(h);
  // A palette larger than its depth can address is refused, for example 17 colours at 4 bits.
  if (h.biBitCount <= 8 && colors > (size_t(1) << h.biBitCount)) return Fail(ERROR_INVALID_DATA, nullptr);
  size_t headerBytes = h.biSize + colors * sizeof(RGBQUAD);
  size_t bitBytes = RowBytes(h.biWidth, h.biBitCount) * size_t(std::abs(h.biHeight));
  // The header is compared with the size first, so the subtraction cannot go below zero.
  if (headerBytes > size || bitBytes > size - headerBytes) return Fail(ERROR_INVALID_DATA, nullptr);
  // Room for one colour is kept even when there are none, because BITMAPINFO itself includes one
  // entry.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + std::max<size_t>(colors, 1) * sizeof(RGBQUAD));
  memcpy(info.data(), data, sizeof(BITMAPINFOHEADER));
  memcpy(info.data() + sizeof(BITMAPINFOHEADER), data + h.biSize, colors * sizeof(RGBQUAD));
  auto *bmi = reinterpret_cast<BITMAPINFO *>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  const BYTE *bits = data + headerBytes;
  // Deeper images have no palette for the colour flags to change.
  if (h.biBitCount <= 8) MapColors(bmi, colors, bits, flags);
  return ColorFromDib(bmi, bits, (flags & LR_CREATEDIBSECTION) != 0);
}

// A bitmap resource has no file header, so its data goes to BitmapFromDib as it is.
HBITMAP BitmapFromResource(HINSTANCE instance, LPCWSTR name, UINT flags) {
  HMODULE module = Module(instance);
  HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(2));
  if (!found) return nullptr;
  const BYTE *data = static_cast<const BYTE *>(LockResource(LoadResource(module, found)));
  if (!data) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  return BitmapFromDib(data, SizeofResource(module, found), flags);
}

HBITMAP BitmapFromFile(LPCWSTR path, UINT flags) {
  std::vector<BYTE> file = ReadWholeFile(path);
  if (file.empty()) return nullptr;
  // The length is tested first, which makes reading the two signature bytes valid.
  if (file.size() < sizeof(BITMAPFILEHEADER) || file[0] != 'B' || file[1] != 'M') return Fail(ERROR_INVALID_DATA, nullptr);
  return BitmapFromDib(file.data() + sizeof(BITMAPFILEHEADER), file.size() - sizeof(BITMAPFILEHEADER), flags);
}

// ---- The system's own pictures ----

// A picture drawn by a function into a fresh bitmap of the screen's format.
template <typename Paint>
HBITMAP Painted(int width, int height, Paint paint) {
  HDC screen = ScreenDC();
  // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and one
  // compatible with that would lose its colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  paint(dc);
  // The bitmap must leave the DC before it is returned, since a bitmap can be selected into only
  // one DC at a time. The caller then owns it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// A system icon: a mask from the shape, the colours inside it.
struct Shape {
  const char *rows[16];  // 16 x 16, doubled to 32 x 32; '.' is outside
};

COLORREF ShapeColor(char c) {
  switch (c) {
    case 'R':
      return RGB(255, 0, 0);
    case 'Y':
      return RGB(255, 255, 0);
    case 'B':
      return RGB(0, 0, 255);
    case 'W':
      return RGB(255, 255, 255);
    case 'G':
      return RGB(128, 128, 128);
    case 'N':
      return RGB(0, 0, 128);
    // Covers 'K', the black of the outlines. IconFromShape skips '.' before asking for a colour.
    default:
      return RGB(0, 0, 0);
  }
}

constexpr Shape kApplication{{"................", "KKKKKKKKKKKKKKK.", "KNNNNNNNNNNNNNK.", "KNNNNNNNNNNNNNK.", "KWWWWWWWWWWWWWK.",
                              "KWWWWWWWWWWWWWK.", "KWWWWWWWWWWWWWK.", "KWWWWWWWWWWWWWK.", "KWWWWWWWWWWWWWK.", "KWWWWWWWWWWWWWK.",
                              "KWWWWWWWWWWWWWK.", "KWWWWWWWWWWWWWK.", "KWWWWWWWWWWWWWK.", "KKKKKKKKKKKKKKK.", "................",
                              "................"}};
constexpr Shape kHand{{".....KKKKK......", "...KKRRRRRKK....", "..KRRRRRRRRRK...", ".KRRWRRRRRWRRK..", ".KRRWWRRRWWRRK..",
                       "KRRRRWWRWWRRRRK.", "KRRRRRWWWRRRRRK.", "KRRRRRWWWRRRRRK.", "KRRRRWWRWWRRRRK.", ".KRRWWRRRWWRRK..",
                       ".KRRWRRRRRWRRK..", "..KRRRRRRRRRK...", "...KKRRRRRKK....", ".....KKKKK......", "................",
                       "................"}};
constexpr Shape kQuestion{{"....KKKKKKK.....", "..KKWWWWWWWKK...", ".KWWWWBBBWWWWK..", "KWWWWBWWWBWWWWK.", "KWWWWWWWWBWWWWK.",
                           "KWWWWWWWBWWWWWK.", "KWWWWWWBWWWWWWK.", "KWWWWWWBWWWWWWK.", ".KWWWWWWWWWWWK..", "..KKWWWBWWWKK...",
                           "....KKWWWKK.....", "......KWK.......", ".......KK.......", "........K.......", "................",
                           "................"}};
constexpr Shape kExclamation{{".......KK.......", "......KYYK......", "......KYYK......", ".....KYYYYK.....", ".....KYKKYK.....",
                              "....KYYKKYYK....", "....KYYKKYYK....", "...KYYYKKYYYK...", "...KYYYKKYYYK...", "..KYYYYYYYYYYK..",
                              "..KYYYYKKYYYYK..", ".KYYYYYKKYYYYYK.", ".KYYYYYYYYYYYYK.", "KKKKKKKKKKKKKKKK", "................",
                              "................"}};
constexpr Shape kAsterisk{{"....KKKKKKK.....", "..KKWWWWWWWKK...", ".KWWWWWBWWWWWK..", "KWWWWWWWWWWWWWK.", "KWWWWWBBWWWWWWK.",
                           "KWWWWWWBWWWWWWK.", "KWWWWWWBWWWWWWK.", "KWWWWWWBWWWWWWK.", ".KWWWWWBWWWWWK..", "..KKWWBBBWWKK...",
                           "....KKWWWKK.....", "......KWK.......", ".......KK.......", "........K.......", "................",
                           "................"}};
// The tip is at row 0, column 0, which matches the hotspot (0, 0) that IconFromShape gives to
// cursors.
constexpr Shape kArrowCursor{{"K...............", "KK..............", "KWK.............", "KWWK............", "KWWWK...........",
                              "KWWWWK..........", "KWWWWWK.........", "KWWWWWWK........", "KWWWWKKKK.......", "KWKWWK..........",
                              "KK.KWWK.........", "K..KWWK.........", "....KWWK........", "....KWWK........", ".....KK.........",
                              "................"}};

std::unique_ptr<Icon> IconFromShape(const Shape &shape, bool isIcon, int size) {
  // Whole multiples only: 32 gives 2 and 48 gives 3. At 40 the scale is still 2, and the last 8
  // columns and rows stay transparent.
  int scale = size / 16;
  auto icon = std::make_unique<Icon>();
  icon->isIcon = isIcon;
  icon->width = icon->height = size;
  icon->hotspot = isIcon ? POINT{size / 2, size / 2} : POINT{0, 0};
  icon->shared = true;
  icon->color = Painted(size, size, [&](HDC dc) {
    // Black outside the shape is needed for transparency: XOR with black leaves unchanged what the
    // mask has let through.
    PatBlt(dc, 0, 0, size, size, BLACKNESS);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (shape.rows[y][x] != '.') {
          HBRUSH brush = CreateSolidBrush(ShapeColor(shape.rows[y][x]));
          RECT r{x * scale, y * scale, (x + 1) * scale, (y + 1) * scale};
          FillRect(dc, &r, brush);
          DeleteObject(brush);
        }
  });
  icon->mask = CreateBitmap(size, size, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, icon->mask);
  // The mask starts all white, which keeps the screen, and each cell of the shape is then cut out
  // in black so that its colours land on a cleared area.
  PatBlt(dc, 0, 0, size, size, WHITENESS);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (shape.rows[y][x] != '.') PatBlt(dc, x * scale, y * scale, scale, scale, BLACKNESS);
  SelectObject(dc, old);
  DeleteDC(dc);
  return icon;
}

HICON SystemIcon(ULONG_PTR id) {
  const Shape *shape = nullptr;
  switch (id) {
    case 32512:  // IDI_APPLICATION
    case 32517:  // IDI_WINLOGO
      shape = &kApplication;
      break;
    case 32513:  // IDI_HAND
      shape = &kHand;
      break;
    case 32514:  // IDI_QUESTION
      shape = &kQuestion;
      break;
    case 32515:  // IDI_EXCLAMATION
      shape = &kExclamation;
      break;
    case 32516:  // IDI_ASTERISK
      shape = &kAsterisk;
      break;
    default:
      return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  }
  static std::map<ULONG_PTR, HICON> made;
  static std::mutex lock;
  // Held from the lookup to the store, so two threads asking for the same id cannot each make an
  // icon. AddIcon takes g_iconLock inside this lock.
  std::lock_guard<std::mutex> hold(lock);
  HICON &icon = made[id];
  // A new map entry starts as null, so the icon is made on first use and the same handle is
  // returned from then on.
  if (!icon) icon = AddIcon(IconFromShape(*shape, true, GetSystemMetrics(SM_CXICON)));
  return icon;
}

// Every standard cursor looks like the arrow; each id has its own handle.
HCURSOR SystemCursor(ULONG_PTR id) {
  switch (id) {
    case 32512:  // IDC_ARROW
    case 32513:  // IDC_IBEAM
    case 32514:  // IDC_WAIT
    case 32515:  // IDC_CROSS
    case 32516:  // IDC_UPARROW
    case 32640:  // IDC_SIZE
    case 32641:  // IDC_ICON
    case 32642:  // IDC_SIZENWSE
    case 32643:  // IDC_SIZENESW
    case 32644:  // IDC_SIZEWE
    case 32645:  // IDC_SIZENS
    case 32646:  // IDC_SIZEALL
    case 32648:  // IDC_NO
    case 32649:  // IDC_HAND
    case 32650:  // IDC_APPSTARTING
    case 32651:  // IDC_HELP
      break;
    default:
      return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  }
  static std::map<ULONG_PTR, HCURSOR> made;
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  HCURSOR &cursor = made[id];
  // The size comes from the system metric on first use and stays that way for later calls with
  // this id.
  if (!cursor) cursor = AddIcon(IconFromShape(kArrowCursor, false, GetSystemMetrics(SM_CXCURSOR)));
  return cursor;
}

// The OBM_ bitmaps: the frame controls they show, at the system's sizes.
HBITMAP SystemBitmap(ULONG_PTR id) {
  // Ties an OBM_ id to the DrawFrameControl type and state that draw it, and to the size of its
  // bitmap.
  struct Obm {
    ULONG_PTR id;
    UINT type, state;
    int width, height;
  };
  static const Obm kBitmaps[] = {
      {OBM_CLOSE, DFC_CAPTION, DFCS_CAPTIONCLOSE, 16, 14},
      {OBM_REDUCE, DFC_CAPTION, DFCS_CAPTIONMIN, 16, 14},
      {OBM_ZOOM, DFC_CAPTION, DFCS_CAPTIONMAX, 16, 14},
      {OBM_RESTORE, DFC_CAPTION, DFCS_CAPTIONRESTORE, 16, 14},
      {OBM_REDUCED, DFC_CAPTION, DFCS_CAPTIONMIN | DFCS_PUSHED, 16, 14},
      {OBM_ZOOMD, DFC_CAPTION, DFCS_CAPTIONMAX | DFCS_PUSHED, 16, 14},
      {OBM_RESTORED, DFC_CAPTION, DFCS_CAPTIONRESTORE | DFCS_PUSHED, 16, 14},
      {OBM_UPARROW, DFC_SCROLL, DFCS_SCROLLUP, 16, 16},
      {OBM_DNARROW, DFC_SCROLL, DFCS_SCROLLDOWN, 16, 16},
      {OBM_LFARROW, DFC_SCROLL, DFCS_SCROLLLEFT, 16, 16},
      {OBM_RGARROW, DFC_SCROLL, DFCS_SCROLLRIGHT, 16, 16},
      {OBM_UPARROWD, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED, 16, 16},
      {OBM_DNARROWD, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED, 16, 16},
      {OBM_LFARROWD, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_PUSHED, 16, 16},
      {OBM_RGARROWD, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_PUSHED, 16, 16},
      {OBM_UPARROWI, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE, 16, 16},
      {OBM_DNARROWI, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE, 16, 16},
      {OBM_LFARROWI, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_INACTIVE, 16, 16},
      {OBM_RGARROWI, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_INACTIVE, 16, 16},
      {OBM_COMBO, DFC_SCROLL, DFCS_SCROLLCOMBOBOX, 16, 16},
      {OBM_SIZE, DFC_SCROLL, DFCS_SCROLLSIZEGRIP, 16, 16},
      {OBM_BTSIZE, DFC_SCROLL, DFCS_SCROLLSIZEGRIP, 16, 16},
      {OBM_MNARROW, DFC_MENU, DFCS_MENUARROW, 16, 16},
      {OBM_CHECK, DFC_MENU, DFCS_MENUCHECK, 16, 16},
  };
  // Each call paints a new bitmap in the system colours of that moment; nothing is kept, so the
  // caller owns the result.
  for (const Obm &obm : kBitmaps)
    if (obm.id == id)
      return Painted(obm.width, obm.height, [&](HDC dc) {
        RECT r{0, 0, obm.width, obm.height};
        DrawFrameControl(dc, &r, obm.type, obm.state);
      });
  return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
}

HBITMAP CopyBitmap(HBITMAP source, int cx, int cy, UINT flags) {
  BITMAP info{};
  if (!GetObjectW(source, sizeof info, &info)) return Fail(ERROR_INVALID_HANDLE, nullptr);
  // A zero width or height keeps the source's own, each on its own account.
  int width = cx ? cx : info.bmWidth, height = cy ? cy : info.bmHeight;
  HDC from = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HBITMAP copy;
  // A one-bit source stays one-bit without any flag, which is how icon masks survive copying.
  // Everything else takes the screen's format.
  if (info.bmBitsPixel == 1 || (flags & LR_MONOCHROME)) {
    copy = CreateBitmap(width, height, 1, 1, nullptr);
  } else {
    HDC screen = ScreenDC();
    copy = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
  }
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldTo = SelectObject(to, copy);
  // COLORONCOLOR drops surplus rows and columns when shrinking instead of blending them, so mask
  // and colour image lose the same pixels and stay in step.
  SetStretchBltMode(to, COLORONCOLOR);
  StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // Both bitmaps are taken out of their DCs before those are deleted, which leaves the source and
  // the copy free to be selected elsewhere.
  SelectObject(to, oldTo);
  SelectObject(from, oldFrom);
  DeleteDC(to);
  DeleteDC(from);
  return copy;
}

HICON CopyIconAt(HICON source, int cx, int cy) {
  Icon copy;
  {
    std::lock_guard<std::mutex> hold(g_iconLock);
    Icon *icon = Find(source);
    if (!icon) return Fail(ERROR_INVALID_CURSOR_HANDLE, nullptr);
    // Copies the record with its bitmap handles, not the bitmaps, so that the slower GDI work runs
    // without the lock.
    copy = *icon;
  }
  auto icon = std::make_unique<Icon>();
  icon->isIcon = copy.isIcon;
  icon->width = cx ? cx : copy.width;
  icon->height = cy ? cy : copy.height;
  // The hotspot moves with the size: x = 10 on a 32-pixel cursor becomes 20 at 64. The lower limit
  // of 1 prevents division by zero.
  icon->hotspot =
      POINT{copy.hotspot.x * icon->width / std::max(1, copy.width), copy.hotspot.y * icon->height / std::max(1, copy.height)};
  icon->mask = CopyBitmap(copy.mask, icon->width, icon->height, 0);
  icon->color = CopyBitmap(copy.color, icon->width, icon->height, 0);
  // The new record is not shared even if its source was, so DestroyIcon really frees the copy.
  return AddIcon(std::move(icon));
}

int DefaultWidth(UINT type) { return GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON); }
int DefaultHeight(UINT type) { return GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON); }

}  // namespace

HANDLE LoadImageWide(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (!name) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  // Done before the key is built, so a shared load with size 0 and one that names the default size
  // find the same entry.
  if (type != IMAGE_BITMAP) {
    // Without LR_DEFAULTSIZE a zero size means the image's own: the
    // directory entry nearest the system size is the one Windows takes.
    if (!cx) cx = DefaultWidth(type);
    if (!cy) cy = DefaultHeight(type);
  }
  bool fromFile = (flags & LR_LOADFROMFILE) != 0;
  // No module and no file means one of the system's own images, which are known only by number.
  // These return before the shared table is used, and neither the size nor the remaining flags
  // affect them.
  if (!instance && !fromFile) {
    if (!IS_INTRESOURCE(name)) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    return type == IMAGE_BITMAP ? HANDLE(SystemBitmap(id))
           : type == IMAGE_ICON ? HANDLE(SystemIcon(id))
                                : HANDLE(SystemCursor(id));
  }
  // A file does not belong to a module, so its key leaves the instance out and callers from
  // different modules share one image.
  SharedKey key{fromFile ? nullptr : instance, type, NameKey(name), cx, cy};
  if (flags & LR_SHARED) {
    // The lock covers only the lookup. It must be free again during loading, because AddIcon takes
    // it.
    std::lock_guard<std::mutex> hold(g_iconLock);
    auto it = SharedImages().find(key);
    if (it != SharedImages().end()) return it->second;
  }
  HANDLE image;
  if (type == IMAGE_BITMAP)
    image = fromFile ? BitmapFromFile(name, flags) : BitmapFromResource(instance, name, flags);
  else
    image =
        fromFile ? IconFromFile(name, type == IMAGE_ICON, cx, cy) : IconFromResource(instance, name, type == IMAGE_ICON, cx, cy);
  if (image && (flags & LR_SHARED)) {
    std::lock_guard<std::mutex> hold(g_iconLock);
    // The handle was added a moment ago and has not been returned to anyone, so Find succeeds. The
    // mark makes DestroyIcon leave the icon alone while the table refers to it.
    if (type != IMAGE_BITMAP) Find(static_cast<HICON>(image))->shared = true;
    SharedImages()[key] = image;
  }
  return image;
}

// Returns false for an unknown handle and leaves `size` untouched.
bool IconSize(HICON handle, SIZE *size) {
  std::lock_guard<std::mutex> hold(g_iconLock);
  Icon *icon = Find(handle);
  if (!icon) return false;
  *size = SIZE{icon->width, icon->height};
  return true;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  return LoadImageWide(instance, name, type, cx, cy, flags);
}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  // A small value is a resource id in the form of a pointer. It must be passed on as it is, since
  // converting it would read memory at that address.
  if (IS_INTRESOURCE(name)) return LoadImageWide(instance, reinterpret_cast<LPCWSTR>(name), type, cx, cy, flags);
  std::u16string wide = WideFromAnsiArg(name);
  return LoadImageWide(instance, reinterpret_cast<LPCWSTR>(wide.c_str()), type, cx, cy, flags);
}

// LR_SHARED makes repeated calls return the same handle, so callers do not have to destroy it.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_SHARED));
}
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_SHARED));
}
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED));
}
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HCURSOR>(LoadImageA(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED));
}
// LoadBitmap gives a new bitmap on every call; the caller deletes it.
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, 0));
}
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

HICON WINAPI CreateIconIndirect(PICONINFO info) {
  // Only the mask is required; without a colour bitmap the mask has to hold both images.
  if (!info || !info->hbmMask) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  BITMAP mask{};
  if (!GetObjectW(info->hbmMask, sizeof mask, &mask)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  auto icon = std::make_unique<Icon>();
  icon->isIcon = info->fIcon != FALSE;
  // An icon's hotspot is its centre, whatever the caller passed. A 32 x 64 mask without a colour
  // bitmap is a 32 x 32 icon, so y is 64 / 2 / 2 = 16.
  icon->hotspot = info->fIcon ? POINT{mask.bmWidth / 2, (info->hbmColor ? mask.bmHeight : mask.bmHeight / 2) / 2}
                              : POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
  icon->width = mask.bmWidth;
  if (info->hbmColor) {
    // The caller keeps its bitmaps: the icon holds copies.
    icon->height = mask.bmHeight;
    // LR_MONOCHROME makes the mask one-bit even when the caller's bitmap has more colours.
    icon->mask = CopyBitmap(info->hbmMask, 0, 0, LR_MONOCHROME);
    icon->color = CopyBitmap(info->hbmColor, 0, 0, 0);
  } else {
    // A monochrome icon: the AND mask above the XOR image in one bitmap.
    icon->height = mask.bmHeight / 2;
    icon->mask = CreateBitmap(icon->width, icon->height, 1, 1, nullptr);
    HDC screen = GetDC(nullptr);
    icon->color = CreateCompatibleBitmap(screen, icon->width, icon->height);
    ReleaseDC(nullptr, screen);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, info->hbmMask), oldTo = SelectObject(to, icon->mask);
    BitBlt(to, 0, 0, icon->width, icon->height, from, 0, 0, SRCCOPY);
    // Selecting the colour bitmap also releases the finished mask from this DC.
    SelectObject(to, icon->color);
    // When a one-bit bitmap is copied to a colour one, 0 takes the text colour and 1 the
    // background colour. These settings turn them into black, which XOR ignores, and white, which
    // inverts the screen.
    SetTextColor(to, RGB(0, 0, 0));
    SetBkColor(to, RGB(255, 255, 255));
    // Starts at row `height`, the lower half, where the XOR image is.
    BitBlt(to, 0, 0, icon->width, icon->height, from, 0, icon->height, SRCCOPY);
    SelectObject(to, oldTo);
    SelectObject(from, oldFrom);
    DeleteDC(to);
    DeleteDC(from);
  }
  if (!icon->mask || !icon->color) {
    DeleteObject(icon->mask);
    DeleteObject(icon->color);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  return AddIcon(std::move(icon));
}

BOOL WINAPI GetIconInfo(HICON handle, PICONINFO info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  Icon copy;
  {
    std::lock_guard<std::mutex> hold(g_iconLock);
    Icon *icon = Find(handle);
    if (!icon) return Fail(ERROR_INVALID_CURSOR_HANDLE);
    // The copy lets the bitmaps be duplicated after the lock is gone.
    copy = *icon;
  }
  // New bitmaps the caller deletes, as on Windows.
  info->fIcon = copy.isIcon;
  info->xHotspot = DWORD(copy.hotspot.x);
  info->yHotspot = DWORD(copy.hotspot.y);
  info->hbmMask = CopyBitmap(copy.mask, 0, 0, LR_MONOCHROME);
  // Filled even for an icon created from a mask alone, because CreateIconIndirect gives that icon
  // a colour bitmap as well.
  info->hbmColor = CopyBitmap(copy.color, 0, 0, 0);
  return TRUE;
}

HICON WINAPI CopyIcon(HICON icon) { return CopyIconAt(icon, 0, 0); }

HANDLE WINAPI CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  HANDLE copy = nullptr;
  switch (type) {
    case IMAGE_BITMAP:
      copy = CopyBitmap(static_cast<HBITMAP>(image), cx, cy, flags);
      // The original goes only after the copy has succeeded, so a failure leaves the caller with a
      // usable image.
      if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(image);
      break;
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      copy = CopyIconAt(static_cast<HICON>(image), cx, cy);
      // DestroyIcon passes over shared icons, so the flag does not remove a shared original.
      if (copy && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(image));
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
  }
  return copy;
}

BOOL WINAPI DestroyIcon(HICON handle) {
  std::unique_ptr<Icon> icon;
  {
    std::lock_guard<std::mutex> hold(g_iconLock);
    auto it = Icons().find(handle);
    if (it == Icons().end()) return Fail(ERROR_INVALID_CURSOR_HANDLE);
    // Shared icons stay for the process's life; destroying one is harmless.
    if (it->second->shared) return TRUE;
    // The record is moved out before the erase, which would otherwise destroy it along with the
    // handles of the bitmaps still to be deleted below.
    icon = std::move(it->second);
    Icons().erase(it);
  }
  DeleteObject(icon->mask);
  DeleteObject(icon->color);
  return TRUE;
}

// Cursors live in the same table as icons, so one function destroys both.
BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON handle, int cx, int cy, UINT, HBRUSH background, UINT flags) {
  if (!dc) return Fail(ERROR_INVALID_HANDLE);
  Icon icon;
  {
    std::lock_guard<std::mutex> hold(g_iconLock);
    Icon *found = Find(handle);
    if (!found) return Fail(ERROR_INVALID_CURSOR_HANDLE);
    icon = *found;
  }
  // A zero size means the system's icon size with DI_DEFAULTSIZE and the icon's own size without
  // it. Width and height are decided separately.
  if (!cx) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon.width;
  if (!cy) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon.height;
  // With neither the mask nor the image asked for, both are drawn.
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  // With a background brush the icon is put together off screen first.
  HDC target = dc;
  int tx = x, ty = y;
  HBITMAP offscreen = nullptr;
  HGDIOBJ oldOffscreen = nullptr;
  if (background) {
    // Mask and image are combined over the brush in memory and copied across in one step, so the
    // half-drawn icon is not seen on the caller's DC.
    target = CreateCompatibleDC(dc);
    offscreen = CreateCompatibleBitmap(dc, cx, cy);
    oldOffscreen = SelectObject(target, offscreen);
    RECT all{0, 0, cx, cy};
    FillRect(target, &all, background);
    tx = ty = 0;
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, icon.mask);
  int oldMode = SetStretchBltMode(target, COLORONCOLOR);
  // The one-bit mask takes its colours from the target DC. Black for 0 and white for 1 make the
  // AND below clear the shape and keep the rest.
  COLORREF oldText = SetTextColor(target, RGB(0, 0, 0)), oldBk = SetBkColor(target, RGB(255, 255, 255));
  // The mask has to come before the image. Inside the shape, AND with black gives black and XOR
  // then sets the icon's colour; outside, AND with white and XOR with black leave the background.
  // A part drawn alone is simply copied.
  if (flags & DI_MASK)
    StretchBlt(target, tx, ty, cx, cy, source, 0, 0, icon.width, icon.height, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
  if (flags & DI_IMAGE) {
    SelectObject(source, icon.color);
    StretchBlt(target, tx, ty, cx, cy, source, 0, 0, icon.width, icon.height, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
  }
  // The target may be the caller's own DC, so its colours and stretch mode are put back.
  SetTextColor(target, oldText);
  SetBkColor(target, oldBk);
  SetStretchBltMode(target, oldMode);
  // The selected bitmap belongs to the icon, and it must be out of this DC before others can
  // select it.
  SelectObject(source, old);
  DeleteDC(source);
  if (background) {
    BitBlt(dc, x, y, cx, cy, target, 0, 0, SRCCOPY);
    // The off-screen bitmap is deselected first, because GDI does not delete a bitmap that is
    // still selected into a DC.
    SelectObject(target, oldOffscreen);
    DeleteObject(offscreen);
    DeleteDC(target);
  }
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
  // Zero sizes with DI_DEFAULTSIZE stretch every icon to the system's icon size, whatever its own.
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
