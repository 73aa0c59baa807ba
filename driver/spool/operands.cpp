// Operand layouts: clips as 16-bit rectangles, paths as clip lines,
// brushes as a colour or a brush entry with its bitmaps, bitmaps as a
// BITMAPINFOHEADER-shaped body.
#include "operands.h"

#include <winddi.h>

#include <cstring>

#include "record_convert.h"

namespace {

void PutU32(std::vector<BYTE> &out, DWORD value) {
  const BYTE *p = reinterpret_cast<const BYTE *>(&value);
  out.insert(out.end(), p, p + 4);
}

// Bits per pixel and compression of a surface format; FALSE for a format
// that has no bitmap form.
BOOL FormatBits(DWORD format, WORD *bits, DWORD *compression) {
  *compression = BI_RGB;
  switch (format) {
    case BMF_1BPP:
      *bits = 1;
      return TRUE;
    case BMF_4BPP:
      *bits = 4;
      return TRUE;
    case BMF_8BPP:
      *bits = 8;
      return TRUE;
    case BMF_16BPP:
      *bits = 16;
      return TRUE;
    case BMF_24BPP:
      *bits = 24;
      return TRUE;
    case BMF_32BPP:
      *bits = 32;
      return TRUE;
    case BMF_4RLE:
      *bits = 4;
      *compression = BI_RLE4;
      return TRUE;
    case BMF_8RLE:
      *bits = 8;
      *compression = BI_RLE8;
      return TRUE;
    default:
      return FALSE;
  }
}

// Every row of the surface lies within its bits.
bool RowsInBits(const SURFACE_DESC &s, WORD bits) {
  const uint64_t rowBytes = (uint64_t{s.width} * bits + 7) / 8;
  return rowBytes <= s.stride && uint64_t{s.stride} * s.height <= s.cbBits;
}

BYTE Scale(DWORD value, DWORD max) { return static_cast<BYTE>(value * 255 / max); }

// One 16-bit pixel as blue, green, red by the surface's layout code.
void Split16(WORD g, WORD layout, BYTE *bgr) {
  switch (layout) {
    case 2:  // 6-5-5, red on top
      bgr[2] = Scale(g >> 10 & 0x3F, 63), bgr[1] = Scale(g >> 5 & 0x1F, 31), bgr[0] = Scale(g & 0x1F, 31);
      break;
    case 3:  // 5-6-5
      bgr[2] = Scale(g >> 11 & 0x1F, 31), bgr[1] = Scale(g >> 5 & 0x3F, 63), bgr[0] = Scale(g & 0x1F, 31);
      break;
    case 4:  // 5-5-6, blue below
      bgr[2] = Scale(g >> 11 & 0x1F, 31), bgr[1] = Scale(g >> 6 & 0x1F, 31), bgr[0] = Scale(g & 0x3F, 63);
      break;
    default:  // 5-5-5
      bgr[2] = Scale(g >> 10 & 0x1F, 31), bgr[1] = Scale(g >> 5 & 0x1F, 31), bgr[0] = Scale(g & 0x1F, 31);
      break;
  }
}

// The 16 or 32-bit rows as 24-bit rows of whole 32-bit words.
void To24(const SURFACE_DESC &s, WORD bits, std::vector<BYTE> &out) {
  const size_t stride = (size_t{s.width} * 24 + 31) / 32 * 4;
  const size_t start = out.size();
  out.resize(start + stride * s.height, 0);
  for (DWORD y = 0; y < s.height; ++y) {
    const BYTE *from = s.pBits + size_t{y} * s.stride;
    BYTE *to = out.data() + start + size_t{y} * stride;
    for (DWORD x = 0; x < s.width; ++x, to += 3) {
      if (bits == 32) {
        memcpy(to, from + size_t{x} * 4, 3);
      } else {
        WORD g;
        memcpy(&g, from + size_t{x} * 2, 2);
        Split16(g, s.layout16, to);
      }
    }
  }
}

// A one-bit pattern that draws a single colour: its two entries are
// equal, or no bit (entry 0) or every bit (entry 1) of its pixels is set.
// The examined bits are each row's whole bytes and the leading bits of the
// next.
bool PlainPattern(const BRUSH_ENTRY &brush, DWORD *colour) {
  const SURFACE_DESC *p = brush.pattern.get();
  if (!p || p->format != BMF_1BPP || !RowsInBits(*p, 1)) return false;
  if (brush.colour1 == brush.colour2) {
    *colour = brush.colour1;
    return true;
  }
  bool anySet = false, anyClear = false;
  const DWORD whole = p->width / 8, rest = p->width % 8;
  const BYTE restMask = static_cast<BYTE>(0xFF00 >> rest);
  for (DWORD y = 0; y < p->height && !(anySet && anyClear); ++y) {
    const BYTE *row = p->pBits + size_t{y} * p->stride;
    for (DWORD i = 0; i < whole; ++i) {
      anySet |= row[i] != 0;
      anyClear |= row[i] != 0xFF;
    }
    if (rest) {
      anySet |= (row[whole] & restMask) != 0;
      anyClear |= (row[whole] & restMask) != restMask;
    }
  }
  if (anySet && anyClear) return false;
  *colour = anySet ? brush.colour2 : brush.colour1;
  return true;
}

// A body's head: the BITMAPINFOHEADER-shaped header and the palette.
// FALSE for a format without a bitmap form, or wide rows that do not lie
// in the bits. *widen says the bits become 24-bit rows.
BOOL BitmapHead(const SURFACE_DESC &s, std::vector<BYTE> &out, bool *widen, WORD *bits) {
  DWORD compression = BI_RGB;
  if (!FormatBits(s.format, bits, &compression)) return FALSE;
  *widen = *bits == 16 || *bits == 32;
  if (*widen && !RowsInBits(s, *bits)) return FALSE;
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = static_cast<LONG>(s.width);
  header.biHeight = (s.flags & BMF_TOPDOWN) ? -static_cast<LONG>(s.height) : static_cast<LONG>(s.height);
  header.biPlanes = 1;
  header.biBitCount = *widen ? 24 : *bits;
  header.biCompression = compression;
  header.biSizeImage = *widen ? static_cast<DWORD>((uint64_t{s.width} * 24 + 31) / 32 * 4 * s.height) : s.cbBits;
  header.biClrUsed = header.biClrImportant = static_cast<DWORD>(s.palette.size());
  const BYTE *h = reinterpret_cast<const BYTE *>(&header);
  out.insert(out.end(), h, h + sizeof header);
  for (DWORD entry : s.palette) PutU32(out, entry);
  return TRUE;
}

}  // namespace

BOOL BitmapBody(const SURFACE_DESC &s, std::vector<BYTE> *pBody) {
  pBody->clear();
  bool widen = false;
  WORD bits = 0;
  if (!BitmapHead(s, *pBody, &widen, &bits)) return FALSE;
  if (widen)
    To24(s, bits, *pBody);
  else
    pBody->insert(pBody->end(), s.pBits, s.pBits + s.cbBits);
  return TRUE;
}

BOOL WriteBitmapOperand(PdlWriter &writer, const SURFACE_DESC *pSurface) {
  if (!pSurface) return writer.WriteBlob(pdl::kAbsent, nullptr, 0);
  std::vector<BYTE> body;
  bool widen = false;
  WORD bits = 0;
  if (!BitmapHead(*pSurface, body, &widen, &bits)) return FALSE;
  if (widen) {
    To24(*pSurface, bits, body);
    return writer.WriteBlob(pdl::kBitmapOperand, body.data(), static_cast<DWORD>(body.size()));
  }
  // The bits go from the group's piece straight into the segment.
  return writer.BeginBlob(pdl::kBitmapOperand, static_cast<DWORD>(body.size()) + pSurface->cbBits) &&
         writer.Append(body.data(), static_cast<DWORD>(body.size())) &&
         (pSurface->cbBits == 0 || writer.Append(pSurface->pBits, pSurface->cbBits));
}

BOOL WriteClipOperand(PdlWriter &writer, const std::vector<RECTL> *pRects) {
  if (!pRects) return writer.WriteBlob(pdl::kAbsent, nullptr, 0);
  std::vector<BYTE> out;
  out.reserve(4 + pRects->size() * 8);
  PutU32(out, static_cast<DWORD>(pRects->size()));
  for (const RECTL &r : *pRects) {
    const SHORT edges[4] = {Narrow16(r.left), Narrow16(r.top), Narrow16(r.right), Narrow16(r.bottom)};
    const BYTE *p = reinterpret_cast<const BYTE *>(edges);
    out.insert(out.end(), p, p + sizeof edges);
  }
  return writer.WriteBlob(pdl::kClipOperand, out.data(), static_cast<DWORD>(out.size()));
}

BOOL WritePathOperand(PdlWriter &writer, const std::vector<BYTE> *pEntries, DWORD lineCount) {
  if (!pEntries) return writer.WriteBlob(pdl::kAbsent, nullptr, 0);
  BYTE count[4];
  memcpy(count, &lineCount, 4);
  return writer.BeginBlob(pdl::kPathOperand, static_cast<DWORD>(4 + pEntries->size())) && writer.Append(count, 4) &&
         (pEntries->empty() || writer.Append(pEntries->data(), static_cast<DWORD>(pEntries->size())));
}

BOOL WriteBrushOperand(PdlWriter &writer, const BRUSH_ENTRY *pBrush) {
  if (!pBrush || pBrush->kind == 0) return writer.WriteBlob(pdl::kAbsent, nullptr, 0);
  DWORD colour = pBrush->colour;
  if (pBrush->kind == pdl::kBrushSolid || (pBrush->kind == pdl::kBrushPattern && PlainPattern(*pBrush, &colour))) {
    const DWORD ref = ColorRefOf(colour);
    return writer.WriteBlob(pdl::kColourOperand, &ref, sizeof ref);
  }
  std::vector<BYTE> out;
  PutU32(out, ColorRefOf(pBrush->colour));
  PutU32(out, pBrush->kind);
  PutU32(out, pBrush->hatchStyle);
  PutU32(out, ColorRefOf(pBrush->colour1));
  PutU32(out, ColorRefOf(pBrush->colour2));
  PutU32(out, 0);
  PutU32(out, 0);
  std::vector<BYTE> body;
  for (const SURFACE_DESC *surface : {pBrush->pattern.get(), pBrush->mask.get()}) {
    if (!surface) continue;
    if (!BitmapBody(*surface, &body)) return FALSE;
    out.insert(out.end(), body.begin(), body.end());
  }
  return writer.WriteBlob(pdl::kBrushOperand, out.data(), static_cast<DWORD>(out.size()));
}
