// comctl32, each beside a baseline in the same run:
//   a modeless property sheet of two pages made and destroyed, beside the
//     same two pages made and destroyed as plain dialogs;
//   a masked 16 x 16 image drawn from an image list, beside the two blits
//     of a mask and an image a caller would do by hand;
//   1000 items put into a tree view under 10 parents, beside 1000 strings
//     added to a list box.
// The ratios are printed at the end.

#include <windows.h>
#include <commctrl.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "test_machine.h"

namespace {

// Shared by all six benchmarks and created by whichever runs first, so a filtered run still gets
// one. It lives until static destruction, after main has returned.
std::unique_ptr<quiv::testing::TestMachine> g_pMachine;

// Each benchmark calls this before its first window or GDI call. The common controls are
// initialised only when the machine is created, which registers the tree view class BM_TreeFilled
// needs.
void EnsureMachine() {
  if (!g_pMachine) {
    g_pMachine = std::make_unique<quiv::testing::TestMachine>();
    InitCommonControls();
  }
}

// A page's template: a label, an edit and a check box.
std::vector<WORD> PageTemplate(DWORD style) {
  // Builds a classic DLGTEMPLATE in memory as a run of 16-bit words. The caller must keep the
  // vector alive while dialogs are made from it, since only its data pointer is passed on.
  std::vector<WORD> t;
  // Low word first, as a DWORD lies in memory: WS_CHILD | WS_VISIBLE, 0x50000000, goes in as
  // 0x0000, 0x5000.
  auto put32 = [&](DWORD v) { t.push_back(WORD(v)), t.push_back(WORD(v >> 16)); };
  auto text = [&](const char16_t *s) {
    while (*s) t.push_back(*s++);
    t.push_back(0);
  };
  // DS_SETFONT announces the point size and face name written after the title. Without it those
  // words would be read as the first control.
  put32(style | DS_SETFONT);
  put32(0);
  // Three controls, position 0,0, size 200 x 100 dialog units, then no menu and the default dialog
  // class. The count must match the items array below.
  t.insert(t.end(), {3, 0, 0, 200, 100, 0, 0});
  text(u"Страница");
  t.push_back(8);
  text(u"MS Sans Serif");
  const struct {
    DWORD style;
    WORD cls;
    const char16_t *title;
    short y;
  } items[] = {{WS_CHILD | WS_VISIBLE, 0x82, u"Имя:", 9},
               {WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0x81, u"", 22},
               {WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0x80, u"Цвет", 40}};
  WORD id = 100;
  for (const auto &item : items) {
    // Each control entry must start on a DWORD boundary. The header here takes 35 words (11 fixed,
    // 9 of title, 1 of point size, 14 of face name), so one zero word brings the first entry to
    // 36.
    if (t.size() % 2) t.push_back(0);
    put32(item.style);
    put32(0);
    // x, y, width, height and id, then 0xFFFF to say that a predefined class atom follows instead
    // of a class name: 0x80 button, 0x81 edit, 0x82 static. The ids run 100, 101, 102.
    t.insert(t.end(), {7, WORD(item.y), 100, 12, id++, 0xFFFF, item.cls});
    text(item.title);
    // A zero count of creation data closes the entry.
    t.push_back(0);
  }
  return t;
}

// Serves the sheet's pages and the plain dialogs alike. TRUE for WM_INITDIALOG lets the dialog
// manager set the default focus; FALSE for the rest leaves them to default handling.
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void BM_SheetMadeAndGone(benchmark::State &state) {
  EnsureMachine();
  std::vector<WORD> page = PageTemplate(WS_CHILD);
  PROPSHEETPAGEW pages[2] = {};
  for (PROPSHEETPAGEW &p : pages) {
    p.dwSize = sizeof p;
    // The page comes from the template in memory, not from a resource. Both pages point at the
    // same words.
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(page.data());
    p.pfnDlgProc = PageProc;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE says that ppsp is an array of page structures, not of handles. PSH_MODELESS
  // makes PropertySheetW return the sheet's window at once, hence the cast in the loop; a modal
  // sheet would wait for a user.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.pszCaption = u"Принтер";
  header.nPages = 2;
  header.ppsp = pages;
  for (auto _ : state) {
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    // Both pages made, as a user looking at each would make them.
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    DestroyWindow(sheet);
  }
}
// With aggregates only, the reporter gets no single runs and keeps the median of the five
// repetitions.
BENCHMARK(BM_SheetMadeAndGone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The baseline uses the same template and procedure, but as visible top-level popups, since there
// is no sheet to be their parent.
void BM_TwoDialogsMadeAndGone(benchmark::State &state) {
  EnsureMachine();
  std::vector<WORD> page = PageTemplate(WS_POPUP | WS_CAPTION | WS_VISIBLE);
  for (auto _ : state) {
    HWND first = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(page.data()), nullptr, PageProc, 0);
    HWND second = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(page.data()), nullptr, PageProc, 0);
    DestroyWindow(first);
    DestroyWindow(second);
  }
}
BENCHMARK(BM_TwoDialogsMadeAndGone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A 64 x 64 top-down 32-bit DIB section selected into its own memory DC.
struct Surface {
  Surface() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  // The DC goes first: a bitmap still selected into a DC cannot be deleted.
  ~Surface() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
};

// The returned bitmap is a copy that outlives the local surface; the caller must delete it.
HBITMAP SquareOnMagenta() {
  Surface s;
  RECT all{0, 0, 16, 16}, square{4, 4, 12, 12};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(s.dc, &all, magenta);
  FillRect(s.dc, &square, red);
  DeleteObject(magenta);
  DeleteObject(red);
  HBITMAP copy = static_cast<HBITMAP>(CopyImage(s.bitmap, IMAGE_BITMAP, 16, 16, 0));
  return copy;
}

void BM_ImageListDraw(benchmark::State &state) {
  EnsureMachine();
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP image = SquareOnMagenta();
  // Magenta pixels become the transparent part of the mask. The list keeps its own copy, so the
  // bitmap can be deleted straight away.
  ImageList_AddMasked(list, image, RGB(255, 0, 255));
  DeleteObject(image);
  Surface target;
  for (auto _ : state) ImageList_Draw(list, 0, target.dc, 8, 8, ILD_TRANSPARENT);
  ImageList_Destroy(list);
}
BENCHMARK(BM_ImageListDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The mask is white where the target shows through and black where the image goes; the image is
// black outside its square, so that the OR changes nothing there.
void BM_MaskAndImageBlitted(benchmark::State &state) {
  EnsureMachine();
  Surface mask, image, target;
  RECT all{0, 0, 16, 16}, square{4, 4, 12, 12};
  FillRect(mask.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(mask.dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(image.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(image.dc, &square, red);
  DeleteObject(red);
  for (auto _ : state) {
    // The AND must come first. Inside the square it clears the target to 0 and the OR then puts in
    // red; the other way round, the black mask would wipe the red out again.
    BitBlt(target.dc, 8, 8, 16, 16, mask.dc, 0, 0, SRCAND);
    BitBlt(target.dc, 8, 8, 16, 16, image.dc, 0, 0, SRCPAINT);
  }
}
BENCHMARK(BM_MaskAndImageBlitted)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Each iteration inserts 10 x (1 + 99) = 1000 items. The window is never shown, so the time goes
// to the items and not to painting.
void BM_TreeFilled(benchmark::State &state) {
  EnsureMachine();
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_POPUP, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    for (int p = 0; p < 10; ++p) {
      TVINSERTSTRUCTW insert{};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT;
      insert.item.pszText = const_cast<LPWSTR>(u"Принтеры");
      HTREEITEM parent = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
      // The same structure is reused for the children: only the parent and the text change, and
      // TVI_LAST still appends.
      insert.hParent = parent;
      insert.item.pszText = const_cast<LPWSTR>(u"Tintline 460");
      for (int i = 0; i < 99; ++i) SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    }
    // Deleting TVI_ROOT removes every item, so each iteration starts from an empty tree. This is
    // timed too, as LB_RESETCONTENT is in BM_ListFilled.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  DestroyWindow(tree);
}
BENCHMARK(BM_TreeFilled)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// There is no LBS_SORT, so each string is appended without a search for its place, like the tree's
// TVI_LAST.
void BM_ListFilled(benchmark::State &state) {
  EnsureMachine();
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_POPUP, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tintline 460"));
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
  }
  DestroyWindow(list);
}
BENCHMARK(BM_ListFilled)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Nanos returns nanoseconds whatever unit a benchmark displays, so / 1e3 gives microseconds. The
  // names must match the registered functions: an unknown one yields 0, and PrintRatio then prints
  // nothing.
  quiv::bench::PrintRatio("a two-page property sheet made and destroyed", reporter.Nanos("BM_SheetMadeAndGone") / 1e3,
                          reporter.Nanos("BM_TwoDialogsMadeAndGone") / 1e3, "us");
  quiv::bench::PrintRatio("a masked 16x16 image drawn", reporter.Nanos("BM_ImageListDraw") / 1e3,
                          reporter.Nanos("BM_MaskAndImageBlitted") / 1e3, "us");
  quiv::bench::PrintRatio("1000 tree items inserted and deleted", reporter.Nanos("BM_TreeFilled") / 1e3,
                          reporter.Nanos("BM_ListFilled") / 1e3, "us");
  benchmark::Shutdown();
  return 0;
}
