// Lines, shapes, polygons and images on a 600 dpi A4 page (4960 x 7015,
// 24 bpp) beside the same drawing done by cairo on an image surface with
// antialiasing off: filled and outlined rectangles, lines of several pens,
// filled and outlined polygons, scaled images (StretchDIBits beside a
// scaled source surface with nearest filtering), 100 lines of 12-point
// text (Arial, the same face file for both), each family on its own and
// all together: the whole page.
#include <windows.h>

#include <cairo.h>

#include <cstring>
#include <vector>

#include "bench_ratio.h"
#include "mixed_page.h"

namespace {

using namespace mixed_page;

// --- ours -------------------------------------------------------------

struct Page {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE *bits = nullptr;
  Page() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void Ours(benchmark::State &state, int families) {
  Page page;
  for (auto _ : state) {
    PatBlt(page.dc, 0, 0, kWidth, kHeight, WHITENESS);
    Draw(page.dc, families);
    benchmark::DoNotOptimize(page.bits[0]);
  }
}

// --- cairo ------------------------------------------------------------

void SetColour(cairo_t *cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void DrawCairo(cairo_t *cr, int families) {
  const Workload &w = Work();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (families & kRects) {
    cairo_set_line_width(cr, 1);
    for (const auto &r : w.rects) {
      cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
      SetColour(cr, r.fill);
      cairo_fill_preserve(cr);
      SetColour(cr, 0);
      cairo_stroke(cr);
    }
  }
  if (families & kLines) {
    const double dashes[] = {18, 6};
    for (const auto &l : w.lines) {
      cairo_set_line_width(cr, l.width);
      cairo_set_line_cap(cr, l.width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
      cairo_set_dash(cr, dashes, l.dashed ? 2 : 0, 0);
      cairo_move_to(cr, l.from.x + 0.5, l.from.y + 0.5);
      cairo_line_to(cr, l.to.x + 0.5, l.to.y + 0.5);
      SetColour(cr, l.colour);
      cairo_stroke(cr);
    }
    cairo_set_dash(cr, dashes, 0, 0);
  }
  if (families & kPolygons) {
    cairo_set_line_width(cr, 1);
    for (const auto &p : w.polygons) {
      cairo_move_to(cr, p.points[0].x + 0.5, p.points[0].y + 0.5);
      for (size_t k = 1; k < p.points.size(); ++k) cairo_line_to(cr, p.points[k].x + 0.5, p.points[k].y + 0.5);
      cairo_close_path(cr);
      cairo_set_fill_rule(cr, p.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      SetColour(cr, p.fill);
      cairo_fill_preserve(cr);
      SetColour(cr, 0);
      cairo_stroke(cr);
    }
  }
  if (families & kText) {
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kTextEm);
    SetColour(cr, 0);
    for (int i = 0; i < kTextLines; ++i) {
      cairo_move_to(cr, 100, 100 + i * kTextStep + 91);  // the baseline below the top
      cairo_show_text(cr, kTextLine);
    }
  }
  if (families & kImages) {
    for (const auto &image : w.images) {
      cairo_surface_t *source = cairo_image_surface_create_for_data(
          const_cast<unsigned char *>(image.argb.data()), CAIRO_FORMAT_RGB24, image.width, image.height, image.width * 4);
      const RECT &t = image.target;
      cairo_save(cr);
      cairo_rectangle(cr, t.left, t.top, t.right - t.left, t.bottom - t.top);
      cairo_clip(cr);
      cairo_translate(cr, t.left, t.top);
      cairo_scale(cr, double(t.right - t.left) / image.width, double(t.bottom - t.top) / image.height);
      cairo_set_source_surface(cr, source, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(source);
    }
  }
}

void Cairo(benchmark::State &state, int families) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t *cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    DrawCairo(cr, families);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_Rects_Ours(benchmark::State &s) { Ours(s, kRects); }
void BM_Rects_Cairo(benchmark::State &s) { Cairo(s, kRects); }
void BM_Lines_Ours(benchmark::State &s) { Ours(s, kLines); }
void BM_Lines_Cairo(benchmark::State &s) { Cairo(s, kLines); }
void BM_Polygons_Ours(benchmark::State &s) { Ours(s, kPolygons); }
void BM_Polygons_Cairo(benchmark::State &s) { Cairo(s, kPolygons); }
void BM_Images_Ours(benchmark::State &s) { Ours(s, kImages); }
void BM_Images_Cairo(benchmark::State &s) { Cairo(s, kImages); }
void BM_Text_Ours(benchmark::State &s) { Ours(s, kText); }
void BM_Text_Cairo(benchmark::State &s) { Cairo(s, kText); }
void BM_All_Ours(benchmark::State &s) { Ours(s, kAll); }
void BM_All_Cairo(benchmark::State &s) { Cairo(s, kAll); }

#define PAGE_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
PAGE_BENCH(BM_Rects_Ours);
PAGE_BENCH(BM_Rects_Cairo);
PAGE_BENCH(BM_Lines_Ours);
PAGE_BENCH(BM_Lines_Cairo);
PAGE_BENCH(BM_Polygons_Ours);
PAGE_BENCH(BM_Polygons_Cairo);
PAGE_BENCH(BM_Images_Ours);
PAGE_BENCH(BM_Images_Cairo);
PAGE_BENCH(BM_Text_Ours);
PAGE_BENCH(BM_Text_Cairo);
PAGE_BENCH(BM_All_Ours);
PAGE_BENCH(BM_All_Cairo);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char *pairs[][2] = {{"BM_Rects_Ours", "BM_Rects_Cairo"},       {"BM_Lines_Ours", "BM_Lines_Cairo"},
                            {"BM_Polygons_Ours", "BM_Polygons_Cairo"}, {"BM_Images_Ours", "BM_Images_Cairo"},
                            {"BM_Text_Ours", "BM_Text_Cairo"},         {"BM_All_Ours", "BM_All_Cairo"}};
  const char *names[] = {"1000 filled rectangles, GDI vs cairo",     "2000 lines of several pens, GDI vs cairo",
                         "200 filled polygons, GDI vs cairo",        "20 scaled images, GDI vs cairo",
                         "100 lines of 12-point text, GDI vs cairo", "the whole page together, GDI vs cairo"};
  for (int i = 0; i < 6; ++i)
    quiv::bench::PrintRatio(names[i], reporter.Nanos(pairs[i][0]) / 1e6, reporter.Nanos(pairs[i][1]) / 1e6, "ms", "<= 1.0");
  benchmark::Shutdown();
  return 0;
}
