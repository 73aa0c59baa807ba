// The mixed workload of a 600 dpi A4 page (4960 x 7015): 1000 filled and
// outlined rectangles, 2000 lines of several pens, 200 filled polygons, 20
// scaled images and 100 lines of 12-point text, from a fixed pseudo-random
// sequence, and its drawing through the Win32 API.
#pragma once

#include <windows.h>

#include <vector>

namespace mixed_page {

inline constexpr int kWidth = 4960, kHeight = 7015;

// The same workload for both: drawn from a fixed pseudo-random sequence.
struct Workload {
  struct Rect {
    int left, top, right, bottom;
    COLORREF fill;
  };
  struct Line {
    POINT from, to;
    int width;    // 1: cosmetic
    bool dashed;  // cosmetic only
    COLORREF colour;
  };
  struct Polygon {
    std::vector<POINT> points;
    bool winding;
    COLORREF fill;
  };
  // An image in each engine's own format: a 24-bpp DIB for GDI, a 32-bpp
  // image surface's bytes for cairo, with the same pixels.
  struct Image {
    int width, height;
    std::vector<BYTE> dib;   // bottom-up rows of 24 bits
    std::vector<BYTE> argb;  // top-down rows of 32 bits
    RECT target;
  };
  std::vector<Rect> rects;
  std::vector<Line> lines;
  std::vector<Polygon> polygons;
  std::vector<Image> images;

  Workload() {
    unsigned seed = 12345;
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    auto colour = [&]() { return RGB(next(256), next(256), next(256)); };
    for (int i = 0; i < 1000; ++i) {
      const int x = next(kWidth - 50), y = next(kHeight - 50);
      rects.push_back({x, y, x + 10 + next(500), y + 10 + next(500), colour()});
    }
    const int widths[] = {1, 1, 1, 1, 2, 3, 5, 8};
    for (int i = 0; i < 2000; ++i) {
      const int width = widths[next(8)];
      const POINT from{next(kWidth), next(kHeight)};
      const POINT to{from.x + next(1600) - 800, from.y + next(1600) - 800};
      lines.push_back({from, to, width, width == 1 && next(3) == 0, colour()});
    }
    for (int i = 0; i < 200; ++i) {
      Polygon p;
      const int cx = next(kWidth), cy = next(kHeight), n = 3 + next(8);
      for (int k = 0; k < n; ++k) p.points.push_back(POINT{cx + next(900) - 450, cy + next(900) - 450});
      p.winding = next(2) == 0;
      p.fill = colour();
      polygons.push_back(std::move(p));
    }
    for (int i = 0; i < 20; ++i) {
      Image image;
      image.width = 200 + next(400);
      image.height = 150 + next(300);
      const int dibStride = (image.width * 3 + 3) & ~3;
      image.dib.assign(size_t(dibStride) * image.height, 0);
      image.argb.assign(size_t(image.width) * 4 * image.height, 0);
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
          const BYTE r = BYTE(x * 255 / image.width), g = BYTE(y * 255 / image.height), b = BYTE((x ^ y) * 7);
          BYTE *d = &image.dib[size_t(image.height - 1 - y) * dibStride + size_t(x) * 3];
          d[0] = b, d[1] = g, d[2] = r;
          BYTE *a = &image.argb[(size_t(y) * image.width + x) * 4];
          a[0] = b, a[1] = g, a[2] = r, a[3] = 0xFF;
        }
      const int w = 300 + next(1500), h = 300 + next(1200), x = next(kWidth - w), y = next(kHeight - h);
      image.target = {x, y, x + w, y + h};
      images.push_back(std::move(image));
    }
  }
};

inline const Workload &Work() {
  static const Workload work;
  return work;
}

enum Family { kRects = 1, kLines = 2, kPolygons = 4, kImages = 8, kText = 16, kAll = 31 };

// 100 lines of 12-point text at 600 dpi: 100 pixels to the em.
inline constexpr int kTextLines = 100, kTextStep = 68, kTextEm = 100;
inline constexpr char kTextLine[] = "The quick brown fox jumps over the lazy dog: 0123456789";

inline void Draw(HDC dc, int families) {
  const Workload &w = Work();
  if (families & kRects) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (const auto &r : w.rects) {
      HBRUSH brush = CreateSolidBrush(r.fill);
      HGDIOBJ old = SelectObject(dc, brush);
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
      SelectObject(dc, old);
      DeleteObject(brush);
    }
  }
  if (families & kLines) {
    for (const auto &l : w.lines) {
      HPEN pen = CreatePen(l.dashed ? PS_DASH : PS_SOLID, l.width == 1 ? 0 : l.width, l.colour);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, l.from.x, l.from.y, nullptr);
      LineTo(dc, l.to.x, l.to.y);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
  if (families & kPolygons) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (const auto &p : w.polygons) {
      HBRUSH brush = CreateSolidBrush(p.fill);
      HGDIOBJ old = SelectObject(dc, brush);
      SetPolyFillMode(dc, p.winding ? WINDING : ALTERNATE);
      Polygon(dc, p.points.data(), static_cast<int>(p.points.size()));
      SelectObject(dc, old);
      DeleteObject(brush);
    }
  }
  if (families & kText) {
    HFONT font = CreateFontA(-kTextEm, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const int length = static_cast<int>(sizeof kTextLine - 1);
    for (int i = 0; i < kTextLines; ++i) TextOutA(dc, 100, 100 + i * kTextStep, kTextLine, length);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  if (families & kImages) {
    SetStretchBltMode(dc, COLORONCOLOR);
    for (const auto &image : w.images) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = image.width;
      info.bmiHeader.biHeight = image.height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 24;
      const RECT &t = image.target;
      StretchDIBits(dc, t.left, t.top, t.right - t.left, t.bottom - t.top, 0, 0, image.width, image.height, image.dib.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
    }
  }
}

}  // namespace mixed_page
