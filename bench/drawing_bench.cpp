// The window manager's drawing, each beside a baseline in the same run:
//   DrawText of a paragraph broken into lines at 180 pixels, beside the
//     least a caller does for the same lines by hand: one
//     GetTextExtentExPoint over the paragraph and an ExtTextOut per line
//     at the breaks DrawText chose;
//   a dialog's worth of controls repainted (a default push button, a
//     check box, a group box with two radio buttons, a label, an edit
//     with a selection, a list box with eight items), beside filling the
//     same rectangles with PatBlt.
// The ratios are printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "test_machine.h"

namespace {

const char16_t kParagraph[] =
    u"Печать документа на принтере. Выберите бумагу, качество и число копий, затем нажмите кнопку OK, чтобы "
    u"начать печать, или Отмена, чтобы вернуться к документу без печати.";

struct Canvas {
  Canvas() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 400, 300);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bitmap);
    font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, u"MS Sans Serif");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
  }
  HDC dc;
  HBITMAP bitmap;
  HFONT font;
};

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;

void EnsureMachine() {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
}

void BM_DrawTextParagraph(benchmark::State &state) {
  EnsureMachine();
  Canvas canvas;
  for (auto _ : state) {
    RECT r{10, 10, 190, 290};
    benchmark::DoNotOptimize(DrawTextW(canvas.dc, kParagraph, -1, &r, DT_WORDBREAK | DT_NOPREFIX));
  }
}
BENCHMARK(BM_DrawTextParagraph)->Repetitions(5)->ReportAggregatesOnly(true);

// The breaks DrawText takes, found once; the loop then measures and draws
// as a caller placing the lines itself would.
void BM_HandLaidLines(benchmark::State &state) {
  EnsureMachine();
  Canvas canvas;
  std::u16string text(kParagraph);
  std::vector<std::pair<size_t, size_t>> lines;  // start, length
  for (size_t start = 0; start < text.size();) {
    size_t length = 0;
    for (size_t end = start; end <= text.size(); ++end) {
      if (end < text.size() && text[end] != u' ') continue;
      SIZE size;
      GetTextExtentPoint32W(canvas.dc, reinterpret_cast<LPCWSTR>(text.data() + start), int(end - start), &size);
      if (size.cx > 180 && length) break;
      length = end - start;
    }
    lines.emplace_back(start, length);
    start += length + 1;
  }
  std::vector<INT> dx(text.size());
  for (auto _ : state) {
    int fit = 0;
    SIZE size;
    GetTextExtentExPointW(canvas.dc, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()), 0, &fit, dx.data(), &size);
    int y = 10;
    for (const auto &[start, length] : lines) {
      ExtTextOutW(canvas.dc, 10, y, ETO_CLIPPED, nullptr, reinterpret_cast<LPCWSTR>(text.data() + start), UINT(length), nullptr);
      y += 13;
    }
  }
}
BENCHMARK(BM_HandLaidLines)->Repetitions(5)->ReportAggregatesOnly(true);

struct Dialog {
  Dialog() {
    EnsureMachine();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"BenchDialog";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
    top =
        CreateWindowExW(0, u"BenchDialog", u"Печать", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
    font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, u"MS Sans Serif");
    Add(u"Button", u"OK", BS_DEFPUSHBUTTON, 230, 160, 75, 23);
    Add(u"Button", u"Цвет", BS_AUTOCHECKBOX, 10, 10, 100, 16);
    Add(u"Button", u"Качество", BS_GROUPBOX, 10, 30, 140, 60);
    Add(u"Button", u"Черновое", BS_AUTORADIOBUTTON, 20, 48, 100, 16);
    Add(u"Button", u"Обычное", BS_AUTORADIOBUTTON, 20, 66, 100, 16);
    Add(u"Static", u"&Имя:", SS_LEFT, 10, 100, 40, 16);
    HWND edit = Add(u"Edit", u"Пётр Иванов", ES_AUTOHSCROLL, 60, 98, 120, 20, WS_EX_CLIENTEDGE);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    HWND list = Add(u"ListBox", u"", LBS_NOTIFY, 170, 10, 140, 110, WS_EX_CLIENTEDGE);
    for (int i = 0; i < 8; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Лоток подачи"));
    SendMessageW(list, LB_SETCURSEL, 2, 0);
  }
  ~Dialog() {
    DestroyWindow(top);
    DeleteObject(font);
  }
  HWND Add(const char16_t *cls, const char16_t *text, DWORD style, int x, int y, int w, int h, DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top, nullptr, nullptr, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    controls.push_back(c);
    return c;
  }
  HWND top;
  HFONT font;
  std::vector<HWND> controls;
};

void BM_ControlsRepainted(benchmark::State &state) {
  Dialog dialog;
  for (auto _ : state) {
    for (HWND c : dialog.controls) {
      SendMessageW(c, WM_NCPAINT, 1, 0);
      InvalidateRect(c, nullptr, TRUE);
      UpdateWindow(c);
    }
  }
}
BENCHMARK(BM_ControlsRepainted)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ControlRectanglesFilled(benchmark::State &state) {
  Dialog dialog;
  HDC dc = GetDC(dialog.top);
  std::vector<RECT> rects;
  for (HWND c : dialog.controls) {
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog.top, reinterpret_cast<POINT *>(&r), 2);
    rects.push_back(r);
  }
  SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
  for (auto _ : state)
    for (const RECT &r : rects) PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
  ReleaseDC(dialog.top, dc);
}
BENCHMARK(BM_ControlRectanglesFilled)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  quiv::bench::PrintRatio("DrawText of a 5-line paragraph", reporter.Nanos("BM_DrawTextParagraph") / 1e3,
                          reporter.Nanos("BM_HandLaidLines") / 1e3, "us");
  quiv::bench::PrintRatio("8 controls repainted", reporter.Nanos("BM_ControlsRepainted") / 1e3,
                          reporter.Nanos("BM_ControlRectanglesFilled") / 1e3, "us");
  benchmark::Shutdown();
  return 0;
}
