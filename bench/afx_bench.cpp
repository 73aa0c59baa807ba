// The class library's message dispatch, each beside the same work done
// the plain Win32 way in the same run:
//   a control's WM_COMMAND sent to a window of the library, found in a
//     message map of 24 entries (the handler in the base class's map),
//     beside a window procedure with a switch;
//   CWnd::FromHandle of a window with no object of its own, beside a
//     GetWindowLongPtr.
// The ratios are printed at the end.

#include <afxwin.h>

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_ratio.h"
#include "test_machine.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;
long g_nHandled = 0;

class CBenchBase : public CWnd {
 protected:
  afx_msg void OnTarget() { ++g_nHandled; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchBase, CWnd)
ON_BN_CLICKED(2000, OnTarget)
END_MESSAGE_MAP()

// A derived window whose map holds the entries a dialog of the programs
// has, none of them the one sent.
class CBenchWnd : public CBenchBase {
 protected:
  afx_msg void OnOther() {}
  afx_msg LRESULT OnMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchWnd, CBenchBase)
ON_BN_CLICKED(1001, OnOther)
ON_BN_CLICKED(1002, OnOther)
ON_BN_CLICKED(1003, OnOther)
ON_BN_CLICKED(1004, OnOther)
ON_BN_CLICKED(1005, OnOther)
ON_BN_CLICKED(1006, OnOther)
ON_BN_CLICKED(1007, OnOther)
ON_BN_CLICKED(1008, OnOther)
ON_EN_CHANGE(1009, OnOther)
ON_EN_CHANGE(1010, OnOther)
ON_CBN_SELCHANGE(1011, OnOther)
ON_CBN_SELCHANGE(1012, OnOther)
ON_COMMAND(32771, OnOther)
ON_COMMAND(32772, OnOther)
ON_COMMAND(32773, OnOther)
ON_COMMAND(32774, OnOther)
ON_MESSAGE(WM_APP + 1, OnMessage)
ON_MESSAGE(WM_APP + 2, OnMessage)
ON_MESSAGE(WM_APP + 3, OnMessage)
ON_MESSAGE(WM_APP + 4, OnMessage)
ON_MESSAGE(WM_APP + 5, OnMessage)
ON_MESSAGE(WM_APP + 6, OnMessage)
ON_MESSAGE(WM_APP + 7, OnMessage)
END_MESSAGE_MAP()

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 2000:
          if (HIWORD(wParam) == BN_CLICKED) ++g_nHandled;
          return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void BM_LibraryCommand(benchmark::State &state) {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  CBenchWnd wnd;
  wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, NULL, NULL);
  HWND hButton = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 5, 5, wnd.m_hWnd, (HMENU)2000, NULL, NULL);
  for (auto _ : state) benchmark::DoNotOptimize(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), (LPARAM)hButton));
  wnd.DestroyWindow();
}
BENCHMARK(BM_LibraryCommand);

void BM_LibraryCommand_PlainProcedure(benchmark::State &state) {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "BenchPlain";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "BenchPlain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND hButton = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 5, 5, hwnd, (HMENU)2000, NULL, NULL);
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), (LPARAM)hButton));
  DestroyWindow(hwnd);
}
BENCHMARK(BM_LibraryCommand_PlainProcedure);

void BM_FromHandle(benchmark::State &state) {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  HWND hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(CWnd::FromHandle(hwnd));
  AfxDeleteTempMaps();
  DestroyWindow(hwnd);
}
BENCHMARK(BM_FromHandle);

void BM_FromHandle_GetWindowLongPtr(benchmark::State &state) {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  HWND hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  DestroyWindow(hwnd);
}
BENCHMARK(BM_FromHandle_GetWindowLongPtr);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  quiv::bench::PrintRatio("a control's WM_COMMAND through a 24-entry message map vs a window procedure's switch",
                          reporter.Nanos("BM_LibraryCommand"), reporter.Nanos("BM_LibraryCommand_PlainProcedure"), "ns");
  quiv::bench::PrintRatio("CWnd::FromHandle of a window without an object vs GetWindowLongPtr", reporter.Nanos("BM_FromHandle"),
                          reporter.Nanos("BM_FromHandle_GetWindowLongPtr"), "ns");
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
