// The window manager's messages, each beside a host baseline in the same
// run:
//   SendMessage to a window of another process and back, beside one byte
//     each way through two pipes between two processes;
//   PostMessage + GetMessage + DispatchMessage in one thread, beside a
//     push and pop on a std::deque plus an indirect call.
// The ratios are printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "test_machine.h"
#include "pipe_round_trip.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;
// Null until StartPeer has found the window; StartPeer and main both take it as the sign that the
// peer is running.
HWND g_peer = nullptr;
PROCESS_INFORMATION g_peerProcess{};

// QUIV_BIN_DIR wins; otherwise the folder is bin beside the program's own folder:
// /out/bench/window_bench gives /out/bin.
std::string ProgramFolder() {
  if (const char *bin = getenv("QUIV_BIN_DIR")) return bin;
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

bool StartPeer() {
  // The benchmark library may call a benchmark function several times to settle the iteration
  // count, so later calls reuse the first peer.
  if (g_peer) return true;
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  std::filesystem::path target = g_pMachine->HostPath("C:\\bench\\uipeer.exe");
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::create_symlink(std::filesystem::path(ProgramFolder()) / "uipeer.exe", target);
  // The event exists before the process starts, so the peer can find it by the name on its command
  // line.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "bench-peer-ready");
  char line[] = "C:\\bench\\uipeer.exe benchpeer bench-peer-ready";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &g_peerProcess)) return false;
  WaitForSingleObject(ready, 10000);
  CloseHandle(ready);
  // The result of the wait is not looked at: whether the window is found decides the outcome,
  // after at most 10 seconds.
  g_peer = FindWindowA("QuivPeer", "benchpeer");
  return g_peer != nullptr;
}

void BM_CrossProcessSendMessage(benchmark::State &state) {
  if (!StartPeer()) {
    state.SkipWithError("the peer program did not start");
    return;
  }
  BYTE block[16] = {1};
  // The size is 1, so one byte of the block travels, like the byte of the pipe baseline.
  COPYDATASTRUCT cds{0, 1, block};
  for (auto _ : state) {
    LRESULT r = SendMessageA(g_peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    benchmark::DoNotOptimize(r);
  }
}
// Wall time is needed because part of the round trip runs in the other process, outside this
// thread's CPU time.
BENCHMARK(BM_CrossProcessSendMessage)->UseRealTime();

void BM_CrossProcessSendMessage_PipePair(benchmark::State &state) { PipeRoundTripThroughCat(state); }
BENCHMARK(BM_CrossProcessSendMessage_PipePair)->UseRealTime();

// The window procedure of both in-thread benchmarks. Other messages must reach DefWindowProcA, as
// creating the window depends on its answers.
LRESULT CALLBACK Count(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) return LRESULT(wParam + 1);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void BM_PostGetDispatch(benchmark::State &state) {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  WNDCLASSA wc{};
  wc.lpfnWndProc = Count;
  wc.lpszClassName = "BenchCount";
  // On a repeated call the class is already registered; this call then fails and the window is
  // made from the existing class.
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "BenchCount", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  WPARAM n = 0;
  for (auto _ : state) {
    PostMessageA(hwnd, WM_USER, n++, 0);
    GetMessageA(&msg, nullptr, 0, 0);
    benchmark::DoNotOptimize(DispatchMessageA(&msg));
  }
  DestroyWindow(hwnd);
}
BENCHMARK(BM_PostGetDispatch);

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

void BM_PostGetDispatch_DequeAndCall(benchmark::State &state) {
  std::deque<Posted> queue;
  // Reading the volatile pointer on each pass keeps the compiler from inlining Count, so the call
  // stays indirect.
  WNDPROC volatile proc = Count;
  WPARAM n = 0;
  for (auto _ : state) {
    queue.push_back(Posted{nullptr, WM_USER, n++, 0});
    // The entry is copied out because pop_front destroys it.
    Posted p = queue.front();
    queue.pop_front();
    benchmark::DoNotOptimize(proc(p.hwnd, p.msg, p.wParam, p.lParam));
  }
}
BENCHMARK(BM_PostGetDispatch_DequeAndCall);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The peer is asked to close and given up to 5 seconds before the machine is taken down below.
  if (g_peer) {
    PostMessageA(g_peer, WM_CLOSE, 0, 0);
    WaitForSingleObject(g_peerProcess.hProcess, 5000);
  }
  quiv::bench::PrintRatio("cross-process SendMessage round trip vs two-process pipe round trip",
                          reporter.Nanos("BM_CrossProcessSendMessage") / 1000,
                          reporter.Nanos("BM_CrossProcessSendMessage_PipePair") / 1000, "us", "2x");
  quiv::bench::PrintRatio("PostMessage+GetMessage+DispatchMessage vs deque push/pop + indirect call",
                          reporter.Nanos("BM_PostGetDispatch"), reporter.Nanos("BM_PostGetDispatch_DequeAndCall"), "ns");
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
