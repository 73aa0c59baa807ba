// tl460eng.exe "<IDX spool segment>" "<model data file>": the Tintline 460
// print engine. It reads the job's spool segments while the spooler-side
// DLL writes them and sends the printer-ready job back as packets, on its
// standard output or in return files as the model data's "ReroutePipe"
// says (README.md describes the job it makes).
//
// Test switches in the environment:
//   TL460ENG_FAULT=start     exits at once, code 2, sending nothing
//   TL460ENG_FAULT=page:N    exits after page N, code 3, without the end packet
//   TL460ENG_FAULT=stall     sends the job header, then waits until told of a
//                            failed write (or ended)
//   TL460ENG_FAULT=cancel:N  after page N sends the cancel packet ('T', 1)
//   TL460ENG_LOG=<path>      appends "start <command line>", the flow-control
//                            event it found, and "exit <code>" for each run
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "job_output.h"
#include "job_reader.h"
#include "model_data.h"
#include "packets.h"
#include "segment_chain.h"

using namespace tl460eng;

namespace {

enum ExitCode : int {
  kPrinted = 0,
  kUsage = 1,
  kFailedAtStart = 2,
  kFailedMidJob = 3,
  kJobUnreadable = 4,
  kToldOfFailure = 5,
  kCancelled = 6,
};

// How long a segment may stay without growing, and how long the engine
// holds back for the flow-control event, before it gives up.
constexpr DWORD kIdleLimitMs = 120000;
constexpr DWORD kHoldLimitMs = 120000;

std::vector<std::u16string> Arguments() {
  std::vector<std::u16string> words;
  int count = 0;
  LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return words;
  for (int i = 1; i < count; ++i) words.emplace_back(args[i]);
  LocalFree(args);
  return words;
}

std::u16string Environment(LPCWSTR name) {
  WCHAR value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::u16string(value) : std::u16string();
}

void Log(const std::u16string &text) {
  std::u16string path = Environment(u"TL460ENG_LOG");
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::u16string line = text + u"\r\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

struct Fault {
  enum Kind { None, Start, Page, Stall, Cancel } kind = None;
  DWORD page = 0;
};

Fault ReadFault() {
  std::u16string text = Environment(u"TL460ENG_FAULT");
  Fault fault;
  auto number = [&](size_t at) {
    DWORD n = 0;
    for (size_t i = at; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) n = n * 10 + (text[i] - u'0');
    return n;
  };
  if (text == u"start") fault.kind = Fault::Start;
  if (text == u"stall") fault.kind = Fault::Stall;
  if (text.rfind(u"page:", 0) == 0 && text.size() > 5) fault = {Fault::Page, number(5)};
  if (text.rfind(u"cancel:", 0) == 0 && text.size() > 7) fault = {Fault::Cancel, number(7)};
  return fault;
}

// The spooler-side DLL broadcasts a message named by the spool file's path
// when the printer refuses the job's data; a hidden top-level window hears
// it.
class FailureListener {
 public:
  explicit FailureListener(const std::u16string &spoolPath) : message_(RegisterWindowMessageW(spoolPath.c_str())) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"Tl460EngineListener";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~FailureListener() {
    if (window_) DestroyWindow(window_);
  }
  // True once the message arrived; waits up to timeoutMs for it.
  bool Heard(DWORD timeoutMs = 0) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (message_ && msg.message == message_) heard_ = true;
        DispatchMessageW(&msg);
      }
      DWORD waited = GetTickCount() - start;
      if (heard_ || timeoutMs == 0 || (timeoutMs != INFINITE && waited >= timeoutMs)) return heard_;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs == INFINITE ? INFINITE : timeoutMs - waited, QS_ALLINPUT);
    }
  }

 private:
  UINT message_;
  HWND window_ = nullptr;
  bool heard_ = false;
};

class Engine : public JobSink {
 public:
  Engine(PacketOut &out, DWORD payloadLimit, FailureListener &listener, Fault fault)
      : out_(out), payloadLimit_(payloadLimit), listener_(listener), fault_(fault) {}

  bool Ticket(const std::vector<Entry> &ticket) override {
    ticket_ = ticket;
    if (!SendData(out_, 'P', JobHeader(ticket_), payloadLimit_)) return Stop(kFailedMidJob);
    if (fault_.kind == Fault::Stall) {
      listener_.Heard(INFINITE);
      return Stop(kToldOfFailure);
    }
    return true;
  }

  bool Page(const PageSummary &page) override {
    if (listener_.Heard()) return Stop(kToldOfFailure);
    if (!SendData(out_, 'P', PageBlock(page), payloadLimit_)) return Stop(kFailedMidJob);
    pages_ = page.number;
    if (fault_.kind == Fault::Page && page.number == fault_.page) return Stop(kFailedMidJob);
    if (fault_.kind == Fault::Cancel && page.number == fault_.page) {
      DWORD deleteJob = 1;
      out_.Send('T', &deleteJob, sizeof deleteJob);
      return Stop(kCancelled);
    }
    return true;
  }

  // The end of a job read whole.
  int Finish() {
    if (!SendData(out_, 'D', JobFooter(ticket_, pages_), payloadLimit_)) return kFailedMidJob;
    DWORD keepJob = 0;
    return out_.Send('T', &keepJob, sizeof keepJob) ? kPrinted : kFailedMidJob;
  }

  int Stopped() const { return stopped_; }

 private:
  bool Stop(int code) {
    stopped_ = code;
    return false;
  }

  PacketOut &out_;
  DWORD payloadLimit_;
  FailureListener &listener_;
  Fault fault_;
  std::vector<Entry> ticket_;
  DWORD pages_ = 0;
  int stopped_ = kPrinted;
};

int Run();

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  Log(u"start " + std::u16string(GetCommandLineW()));
  int code = Run();
  WCHAR text[32];
  wsprintfW(text, u"exit %d", code);
  Log(text);
  return code;
}

namespace {

int Run() {
  std::vector<std::u16string> args = Arguments();
  if (args.size() != 2) return kUsage;
  const std::u16string &spoolPath = args[0];
  Fault fault = ReadFault();
  if (fault.kind == Fault::Start) return kFailedAtStart;

  // The return path the model asks for, with the spooler-side DLL's
  // defaults.
  CDatFile dat;
  BOOL pipe = FALSE;
  LONG packetKb = 63;
  if (SUCCEEDED(dat.Open(args[1].c_str(), FALSE, 0))) {
    if (FAILED(dat.GetBoolean(u"ReroutePipe", &pipe))) pipe = FALSE;
    if (FAILED(dat.GetInteger(u"PRDPktSizeNT", &packetKb))) packetKb = 63;
  }
  packetKb = packetKb < 1 ? 1 : packetKb > 512 ? 512 : packetKb;

  SegmentChain chain(spoolPath, kIdleLimitMs);
  if (!chain.Open()) return kFailedAtStart;

  std::u16string base = ReturnBase(spoolPath);
  HANDLE flow = nullptr;
  if (pipe) {
    std::u16string name = FlowEventName(base);
    flow = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    Log((flow ? u"flow-control event " : u"no flow-control event ") + name);
  }
  PipeOut pipeOut(GetStdHandle(STD_OUTPUT_HANDLE), flow, kHoldLimitMs);
  FileOut fileOut(base);
  PacketOut &out = pipe ? static_cast<PacketOut &>(pipeOut) : fileOut;

  FailureListener listener(spoolPath);
  // Told of a failed write while it waits for the job to grow, it stops.
  chain.SetStopCheck([&] { return listener.Heard(); });
  Engine engine(out, static_cast<DWORD>(packetKb) * 1024, listener, fault);
  ReadResult result = ReadJob(chain, engine);
  int code = kPrinted;
  switch (result) {
    case ReadResult::Done:
      code = engine.Finish();
      break;
    case ReadResult::Stopped:
      code = engine.Stopped();
      break;
    case ReadResult::Damaged:
    case ReadResult::WriterGone:
      code = chain.Stopped() ? kToldOfFailure : kJobUnreadable;
      break;
  }
  // What was printed (or cancelled) needs its segments no longer; after a
  // failure the spooler-side DLL removes what is left of the job.
  if (code == kPrinted || code == kCancelled) chain.DeleteRead();
  if (flow) CloseHandle(flow);
  return code;
}

}  // namespace
