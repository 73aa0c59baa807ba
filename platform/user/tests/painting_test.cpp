// Painting: update areas and WM_PAINT, BeginPaint's erase, window DCs over
// the top-level window's surface, children drawing under their parent's
// client area, and the rectangle fills.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"

namespace {

int g_paints = 0;
BOOL g_fErase = -1;

LRESULT CALLBACK Painter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    ++g_paints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    g_fErase = ps.fErase;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{2, 2, 6, 6};
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Painter;
    wc.lpszClassName = u"Painter";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    g_paints = 0;
    top_ = CreateWindowExW(0, u"Painter", u"p", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    child_ = CreateWindowExW(0, u"Painter", u"c", WS_CHILD | WS_VISIBLE, 20, 10, 100, 100, top_, nullptr, nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(top_); }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  COLORREF Pixel(HWND hwnd, int x, int y) {
    // Whatever lies at the point, children and siblings included.
    HDC dc = GetDCEx(hwnd, nullptr, 0);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  quiv::testing::TestMachine machine_;
  HWND top_ = nullptr, child_ = nullptr;
};

TEST_F(PaintingTest, ShowingPaintsOnceAndValidates) {
  ShowWindow(top_, SW_SHOW);
  Pump();
  EXPECT_EQ(g_paints, 2);  // the window and its child
  EXPECT_FALSE(g_fErase);  // the background was erased on the way
  Pump();
  EXPECT_EQ(g_paints, 2);
  // The class brush erased to white; the procedure's red square; the child
  // sits at (20, 10) and is cut at its parent's edge.
  EXPECT_EQ(Pixel(top_, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(top_, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(top_, 23, 13), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(child_, 3, 3), RGB(255, 0, 0));
}

TEST_F(PaintingTest, InvalidateValidateAndUpdateWindow) {
  ShowWindow(top_, SW_SHOW);
  Pump();
  g_paints = 0;
  RECT r{0, 0, 5, 5};
  InvalidateRect(top_, &r, TRUE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(top_, &update, FALSE));
  EXPECT_EQ(update.right, 5);
  EXPECT_EQ(GetQueueStatus(QS_PAINT) >> 16, DWORD(QS_PAINT));
  ValidateRect(top_, nullptr);
  EXPECT_FALSE(GetUpdateRect(top_, &update, FALSE));
  Pump();
  EXPECT_EQ(g_paints, 0);
  // UpdateWindow paints at once, without the queue.
  InvalidateRect(top_, nullptr, FALSE);
  UpdateWindow(top_);
  EXPECT_GE(g_paints, 1);
  // A hidden window is not painted.
  ShowWindow(top_, SW_HIDE);
  Pump();
  g_paints = 0;
  InvalidateRect(top_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(g_paints, 0);
}

TEST_F(PaintingTest, FillsAndSystemBrushes) {
  HDC dc = GetDC(top_);
  RECT all{0, 0, 40, 30};
  EXPECT_TRUE(FillRect(dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(GetPixel(dc, 10, 10), GetSysColor(COLOR_BTNFACE));
  RECT frame{5, 5, 15, 15};
  EXPECT_TRUE(FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWTEXT)));
  EXPECT_EQ(GetPixel(dc, 5, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 14, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 10), GetSysColor(COLOR_BTNFACE));
  EXPECT_TRUE(InvertRect(dc, &frame));
  EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(WindowFromDC(dc), top_);
  EXPECT_EQ(ReleaseDC(top_, dc), 1);
}

}  // namespace

// Update regions as the oracle keeps them: exact rectangles, holes,
// children included unless WS_CLIPCHILDREN or RDW_NOCHILDREN say not.
namespace {

std::vector<RECT> UpdateRects(HWND hwnd, int *kind) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  *kind = GetUpdateRgn(hwnd, rgn, FALSE);
  std::vector<BYTE> data(GetRegionData(rgn, 0, nullptr));
  GetRegionData(rgn, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
  auto *header = reinterpret_cast<RGNDATA *>(data.data());
  auto *rects = reinterpret_cast<RECT *>(header->Buffer);
  std::vector<RECT> out(rects, rects + header->rdh.nCount);
  DeleteObject(rgn);
  return out;
}

std::string Text(const std::vector<RECT> &rects) {
  std::string out;
  for (const RECT &r : rects)
    out += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
  return out;
}

}  // namespace

TEST_F(PaintingTest, UpdateRegionsFollowTheOracle) {
  ShowWindow(top_, SW_SHOW);
  Pump();
  int kind;
  RECT a{0, 0, 30, 20}, hole{10, 10, 15, 15};
  InvalidateRect(top_, &a, FALSE);
  ValidateRect(top_, &hole);
  EXPECT_EQ(Text(UpdateRects(top_, &kind)), "[0,0,30,10][0,10,10,15][15,10,30,15][0,15,30,20]");
  EXPECT_EQ(kind, COMPLEXREGION);
  RECT box;
  EXPECT_TRUE(GetUpdateRect(top_, &box, FALSE));
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 20);
  // The child at (20, 10) got its share of the parent's area.
  EXPECT_EQ(Text(UpdateRects(child_, &kind)), "[0,0,10,10]");
  // Validating the parent validates the children under it as well.
  ValidateRgn(top_, nullptr);
  EXPECT_EQ(UpdateRects(top_, &kind).size(), 0u);
  EXPECT_EQ(kind, NULLREGION);
  EXPECT_EQ(UpdateRects(child_, &kind).size(), 0u);

  RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
  EXPECT_EQ(UpdateRects(child_, &kind).size(), 0u);
  ValidateRect(top_, nullptr);
  SetWindowLongW(top_, GWL_STYLE, GetWindowLongW(top_, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(top_, nullptr, TRUE);
  EXPECT_EQ(UpdateRects(child_, &kind).size(), 0u);
  EXPECT_EQ(Text(UpdateRects(top_, &kind)), "[0,0,40,30]");  // not cut by the child
  RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  EXPECT_EQ(Text(UpdateRects(child_, &kind)), "[0,0,20,20]");
  Pump();

  HRGN half = CreateRectRgn(0, 0, 40, 12);
  InvalidateRgn(top_, nullptr, FALSE);
  ValidateRgn(top_, half);
  EXPECT_EQ(Text(UpdateRects(top_, &kind)), "[0,12,40,30]");
  DeleteObject(half);
  ValidateRect(top_, nullptr);

  // A hidden window keeps no update region.
  ShowWindow(top_, SW_HIDE);
  InvalidateRect(top_, nullptr, FALSE);
  EXPECT_FALSE(GetUpdateRect(top_, nullptr, FALSE));
}

// RedrawWindow's flags: the messages each one brings, and when.
TEST_F(PaintingTest, RedrawWindowFlags) {
  static std::vector<std::string> events;
  struct Recorder {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_NCPAINT) events.push_back("ncpaint");
      if (msg == WM_ERASEBKGND) events.push_back("erase");
      if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        events.push_back("paint " + std::to_string(ps.rcPaint.right) + "x" + std::to_string(ps.rcPaint.bottom));
        EndPaint(hwnd, &ps);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  };
  WNDCLASSW wc{};
  wc.lpfnWndProc = Recorder::Proc;
  wc.lpszClassName = u"Recorder";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"Recorder", u"r", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  Pump();
  struct Case {
    UINT flags;
    const char *now;    // during the call
    const char *later;  // from the queue
  };
  const Case cases[] = {
      {RDW_INTERNALPAINT, "", "paint 0x0"},
      {RDW_INVALIDATE | RDW_FRAME, "", "ncpaint paint 100x80"},
      {RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, "erase", "paint 100x80"},
      {RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW, "erase paint 100x80", ""},
      {RDW_INVALIDATE | RDW_NOERASE, "", "paint 100x80"},
  };
  auto joined = [] {
    std::string out;
    for (const std::string &e : events) out += (out.empty() ? "" : " ") + e;
    events.clear();
    return out;
  };
  for (const Case &c : cases) {
    events.clear();
    EXPECT_TRUE(RedrawWindow(w, nullptr, nullptr, c.flags));
    EXPECT_EQ(joined(), c.now) << std::hex << c.flags;
    Pump();
    EXPECT_EQ(joined(), c.later) << std::hex << c.flags;
  }
  // An internal paint alone is no update area.
  RedrawWindow(w, nullptr, nullptr, RDW_INTERNALPAINT);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  EXPECT_EQ(GetQueueStatus(QS_PAINT) >> 16, DWORD(QS_PAINT));
  RedrawWindow(w, nullptr, nullptr, RDW_NOINTERNALPAINT);
  EXPECT_EQ(GetQueueStatus(QS_PAINT) >> 16, 0u);
  DestroyWindow(w);
}

// ScrollWindowEx as the oracle shows it: the uncovered strips, the update
// region moving with the bits, children moved with SW_SCROLLCHILDREN only.
TEST_F(PaintingTest, ScrollingMovesBitsAndUncovers) {
  ShowWindow(top_, SW_SHOW);
  Pump();
  ValidateRect(top_, nullptr);
  // Bits: the red square at (2, 2)-(6, 6) moves right by 5 and down by 3.
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  RECT box;
  int kind = ScrollWindowEx(top_, 5, 3, nullptr, nullptr, uncovered, &box, SW_INVALIDATE);
  EXPECT_EQ(kind, COMPLEXREGION);
  EXPECT_EQ(Pixel(top_, 8, 6), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(top_, 7, 5), RGB(255, 0, 0));
  int updateKind;
  EXPECT_EQ(Text(UpdateRects(top_, &updateKind)), "[0,0,40,3][0,3,5,30]");
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.bottom, 30);
  DeleteObject(uncovered);

  // Without SW_INVALIDATE nothing is invalidated, the area is only told.
  ValidateRect(top_, nullptr);
  RECT part{5, 5, 30, 25};
  kind = ScrollWindowEx(top_, 0, -10, &part, &part, nullptr, &box, 0);
  EXPECT_EQ(kind, SIMPLEREGION);  // Wine says NULLREGION; Windows documents the kind of the area
  EXPECT_EQ(box.top, 15);
  EXPECT_EQ(box.bottom, 25);
  EXPECT_FALSE(GetUpdateRect(top_, nullptr, FALSE));
  EXPECT_EQ(ScrollWindowEx(top_, 0, 0, nullptr, nullptr, nullptr, &box, SW_INVALIDATE), NULLREGION);

  // An update region inside the scrolled part moves with it.
  RECT pending{10, 10, 15, 15};
  InvalidateRect(top_, &pending, FALSE);
  ScrollWindowEx(top_, 2, 0, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(Text(UpdateRects(top_, &updateKind)), "[12,10,17,15]");
  ValidateRect(top_, nullptr);

  // Children move only with SW_SCROLLCHILDREN; ScrollWindow moves them
  // when it scrolls the whole client area.
  auto childLeft = [&] {
    RECT r;
    GetWindowRect(child_, &r);
    return r.left;
  };
  ScrollWindowEx(top_, 4, 0, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(childLeft(), 20);
  ScrollWindowEx(top_, 4, 0, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  EXPECT_EQ(childLeft(), 24);
  ScrollWindow(top_, 1, 0, &part, nullptr);
  EXPECT_EQ(childLeft(), 24);
  ValidateRect(top_, nullptr);
  ScrollWindow(top_, 1, 0, nullptr, nullptr);
  EXPECT_EQ(childLeft(), 25);
  EXPECT_EQ(Text(UpdateRects(top_, &updateKind)), "[0,0,1,30]");
}

// Window DCs of overlapping children: WS_CLIPSIBLINGS keeps a child off its
// siblings above it, WS_CLIPCHILDREN a parent off its children.
TEST_F(PaintingTest, SiblingsAndChildrenClipWindowDCs) {
  ShowWindow(top_, SW_SHOW);
  Pump();
  // A second child on top of child_ (created later: below it in z-order,
  // so put it first).
  HWND cover = CreateWindowExW(0, u"Painter", u"o", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 15, 5, 10, 10, top_, nullptr,
                               nullptr, nullptr);
  SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowLongW(child_, GWL_STYLE, GetWindowLongW(child_, GWL_STYLE) | WS_CLIPSIBLINGS);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 100, 100};
  HDC dc = GetDC(child_);
  FillRect(dc, &all, blue);
  ReleaseDC(child_, dc);
  // (22, 12) in the top window lies under `cover`; (30, 20) does not.
  EXPECT_NE(Pixel(top_, 22, 12), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(top_, 30, 20), RGB(0, 0, 255));

  SetWindowLongW(top_, GWL_STYLE, GetWindowLongW(top_, GWL_STYLE) | WS_CLIPCHILDREN);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  dc = GetDC(top_);
  FillRect(dc, &all, green);
  ReleaseDC(top_, dc);
  EXPECT_EQ(Pixel(top_, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(top_, 30, 20), RGB(0, 0, 255));
  // GetDCEx takes its flags as given.
  dc = GetDCEx(top_, nullptr, 0);
  FillRect(dc, &all, green);
  ReleaseDC(top_, dc);
  EXPECT_EQ(Pixel(top_, 30, 20), RGB(0, 255, 0));
  DeleteObject(blue);
  DeleteObject(green);
}
