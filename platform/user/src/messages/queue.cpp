// Message queues: posting, retrieving, dispatching, waiting, quitting and
// timers, and the queue side of MsgWaitForMultipleObjects.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/queue.h"
#include "quiv/user/render.h"
#include "quiv/user/windows.h"
#include "quiv/kernel/waitable.h"

namespace quiv::user {
// Gives each thread that uses messages a queue of its own, made on first use and kept in a table
// by thread id. Retrieval works in passes: datagrams are drained, waiting sent messages are served
// in place, and then one posted message, quit request, paint or due timer is handed out. A reader
// loads the wake word before its pass and sleeps on that value; a poster changes the queue under
// its lock and then bumps the word, so a post during the pass cuts the sleep short. newBits
// collects what arrived since the last look, for WaitMessage and GetQueueStatus.
QUIV_INTERNAL void NoteInput(UINT msg, WPARAM wParam);

namespace {

constexpr size_t kMaxPosted = 10000;  // Windows' default posted-message quota

std::mutex g_queuesLock;
// The map is allocated once and not destroyed, so a thread that ends while statics are being torn
// down can still erase its entry. Access goes through g_queuesLock.
std::map<DWORD, QueueRef> &Queues() {
  static auto *queues = new std::map<DWORD, QueueRef>;
  return *queues;
}

// The calling thread's queue; it leaves the tables when the thread ends,
// and the thread's windows with it.
struct QueueHolder {
  QueueRef queue;
  ~QueueHolder() {
    if (!queue) return;
    // Only windows without a parent are forgotten directly. This runs before g_queuesLock is
    // taken, so ForgetWindow is not entered with that lock held.
    for (const WindowRef &w : AllWindows())
      if (w->tid == queue->tid && !w->parent) ForgetWindow(w->hwnd);
    {
      std::lock_guard<std::mutex> hold(g_queuesLock);
      Queues().erase(queue->tid);
    }
    UnregisterQueueThread(queue->tid);
  }
};
thread_local QueueHolder t_queue;

// Ties the queue to the current machine generation. It runs on each CurrentQueueRef call, so the
// early return is the usual path; after a generation change the words and the socket are set up
// again.
void Register(ThreadQueue &queue) {
  unsigned generation = MachineGeneration();
  if (queue.generation == generation) return;
  QueueWords *words = RegisterQueueThread(queue.tid);
  std::lock_guard<std::mutex> hold(queue.lock);
  // Without an entry in the machine's table the queue falls back to words of its own, so word is
  // not null and waits and wakes inside the process still work.
  queue.words = words ? words : &queue.ownWords;
  queue.word = &queue.words->wake;
  queue.generation = generation;
  // Called with queue.lock held, so OpenRemoteSocket must not take that lock.
  OpenRemoteSocket(queue);
}

DWORD InputBits(ThreadQueue &queue);

std::atomic<uint32_t> *HookWakeWord() { return CurrentQueue().word; }

// Draining comes first, because a datagram still in the socket does not show in InputBits. The
// answer rests on what is in the queue now, not on newBits.
bool HookHasInput(DWORD mask) {
  ThreadQueue &queue = CurrentQueue();
  DrainRemote(queue);
  return (InputBits(queue) & mask) != 0;
}

const MessageQueueHook kHook = {HookWakeWord, HookHasInput};

// Does a message for hwnd pass the window filter?
bool WindowPasses(HWND filter, HWND hwnd) {
  // No filter accepts messages for all windows and for the thread; a filter of -1 accepts only
  // thread messages, those with a null hwnd.
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  return hwnd == filter || IsChild(filter, hwnd);
}

// Both bounds zero mean no filter. With first 10 and last 5, messages 12 and 3 pass and 7 does
// not.
bool RangePasses(UINT first, UINT last, UINT msg) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return msg >= first && msg <= last;
  return msg >= first || msg <= last;  // an inverted range excludes the middle
}

DWORD BitsOf(UINT msg) {
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return QS_KEY;
  // WM_MOUSEMOVE has the same value as WM_MOUSEFIRST, so it must be tested before the range below,
  // or moves would count as buttons.
  if (msg == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) return QS_MOUSEBUTTON;
  if (msg == WM_HOTKEY) return QS_HOTKEY;
  return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// Turns a timer's milliseconds into real nanoseconds under the machine's time scale. An elapse of
// 0 is raised to the 10 ms minimum: 10,000,000 ns at scale 1, and 5,000,000 ns at scale 2. A scale
// of zero or less is taken as 1, which also keeps the division valid.
uint64_t TimerPeriodNs(UINT elapse) {
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
  double scale = TimeScale();
  if (scale <= 0) scale = 1;
  return uint64_t(double(elapse) * 1e6 / scale);
}

}  // namespace

uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Returns the caller's queue, creating and publishing it on the first call. The hook is installed
// at the same time, so waits on this thread can see its messages.
QueueRef CurrentQueueRef() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->tid = GetCurrentThreadId();
    {
      std::lock_guard<std::mutex> hold(g_queuesLock);
      Queues()[queue->tid] = queue;
    }
    t_queue.queue = queue;
    SetMessageQueueHook(&kHook);
  }
  Register(*t_queue.queue);
  return t_queue.queue;
}

// The reference outlives the temporary QueueRef because t_queue holds the queue until the thread
// ends.
ThreadQueue &CurrentQueue() { return *CurrentQueueRef(); }

// Hands out a shared reference, so the queue stays alive for the caller even if its thread ends
// right after the lock is released. Null means that the thread has no queue.
QueueRef QueueOfThread(DWORD tid) {
  std::lock_guard<std::mutex> hold(g_queuesLock);
  auto it = Queues().find(tid);
  return it == Queues().end() ? nullptr : it->second;
}

// The count changes before the wake: a thread that loaded the old value but is not yet asleep then
// finds a different value, and its futex wait returns at once.
void WakeWord(std::atomic<uint32_t> *word) {
  word->fetch_add(1, std::memory_order_release);
  FutexWake(word, INT_MAX);
}

void WakeQueue(ThreadQueue &queue) {
  std::atomic<uint32_t> *word;
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    word = queue.word;
  }
  WakeWord(word);
}

// With 10000 messages waiting, the next post fails with ERROR_NOT_ENOUGH_QUOTA and leaves the
// queue as it was. The wake comes after the lock scope because WakeQueue takes the same lock.
bool PostToQueue(ThreadQueue &queue, const MSG &msg) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    if (queue.posted.size() >= kMaxPosted) return Fail(ERROR_NOT_ENOUGH_QUOTA, false);
    queue.posted.push_back(msg);
    queue.newBits |= BitsOf(msg.message);
  }
  // A thread posting to itself is not asleep.
  if (queue.tid != GetCurrentThreadId()) WakeQueue(queue);
  return true;
}

// Sleeps until the wake word differs from seen, a wake arrives or the deadline passes; it may also
// return early, so callers loop and look again. A deadline of 0 means no time limit.
void WaitOnQueue(ThreadQueue &queue, uint32_t seen, uint64_t deadlineNs) {
  timespec relative{};
  timespec *timeout = nullptr;
  if (deadlineNs) {
    uint64_t now = MonotonicNs();
    if (now >= deadlineNs) return;
    uint64_t left = deadlineNs - now;
    // The futex wait takes a relative time: 1,500,000,000 ns left becomes 1 second and 500,000,000
    // ns.
    relative.tv_sec = time_t(left / 1000000000ull);
    relative.tv_nsec = long(left % 1000000000ull);
    timeout = &relative;
  }
  // The plain FUTEX_WAIT, without the private flag, lets a wake from another process reach a word
  // in shared memory.
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(queue.word), FUTEX_WAIT, seen, timeout, nullptr, 0);
}

// The innermost sent message being served. Serving nests, since a window procedure that itself
// sends a message serves others while it waits, so the last entry is the current one. The pointer
// is borrowed from serving.
SentMessage *CurrentSend() {
  ThreadQueue &queue = CurrentQueue();
  return queue.serving.empty() ? nullptr : queue.serving.back().get();
}

QUIV_INTERNAL void FinishSend(const SentRef &sent, LRESULT result);

// Delivers the result of a sent message, across processes by RemoteReply and within the process by
// waking the sender. The first call wins: ServeOneSent calls this after each message, so done
// keeps a result given earlier from being replaced. Notifications have nobody waiting.
void FinishSend(const SentRef &sent, LRESULT result) {
  if (sent->notify) return;
  if (sent->remoteTid) {
    if (sent->done) return;
    sent->done = true;
    sent->result = result;
    RemoteReply(*sent);
    return;
  }
  if (!sent->sender) return;
  {
    // The waiting sender is another thread's queue, so done and result change together under its
    // lock; the wake follows once the lock is free.
    std::lock_guard<std::mutex> hold(sent->sender->lock);
    if (sent->done) return;
    sent->done = true;
    sent->result = result;
  }
  WakeQueue(*sent->sender);
}

// Takes the oldest sent message and runs it on the calling thread. The queue lock is released
// before any window procedure runs, since that procedure may post, send or set timers on the same
// queue. Returns false when nothing was waiting.
bool ServeOneSent(ThreadQueue &queue) {
  SentRef sent;
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    if (queue.incoming.empty()) return false;
    sent = queue.incoming.front();
    queue.incoming.pop_front();
  }
  queue.serving.push_back(sent);
  LRESULT result = 0;
  // Window commands and render requests are tried first, as they are not meant for a window
  // procedure. An abandoned message skips its procedure, but still goes through FinishSend with
  // result 0.
  if (RunWindowCommand(*sent) || ServeRenderRequest(*sent, &result))
    ;
  else if (!sent->abandoned)
    result = CallWindow(sent->hwnd, sent->msg, sent->wParam, sent->lParam, sent->unicode);
  queue.serving.pop_back();
  FinishSend(sent, result);
  return true;
}

namespace {

// Works out the QS_ bits from the present contents and leaves newBits alone. A quit request counts
// as a posted message, though it is not in posted.
DWORD InputBits(ThreadQueue &queue) {
  DWORD bits = 0;
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    if (!queue.incoming.empty()) bits |= QS_SENDMESSAGE;
    for (const MSG &msg : queue.posted) bits |= BitsOf(msg.message);
    if (queue.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    uint64_t now = MonotonicNs();
    for (const Timer &t : queue.timers)
      if (t.dueNs <= now) bits |= QS_TIMER;
  }
  if (PaintPending(queue, nullptr)) bits |= QS_PAINT;
  return bits;
}

// One pass over the queue: sent messages first, then posted messages, the
// quit request, paint and timers.
bool PeekOnce(ThreadQueue &queue, MSG *out, HWND filter, UINT first, UINT last, UINT flags) {
  DrainRemote(queue);
  // Sent messages are served whatever filter the caller gave, and before anything is returned.
  while (ServeOneSent(queue)) {
  }
  bool remove = (flags & PM_REMOVE) != 0;
  bool posted = false;
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    // From here on only later arrivals count as new. Messages that this pass leaves behind
    // therefore do not end a following WaitMessage.
    queue.newBits = 0;
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
      if (!RangePasses(first, last, it->message) || !WindowPasses(filter, it->hwnd)) continue;
      *out = *it;
      // The erase invalidates the iterator, so the message is copied first and the loop ends right
      // after.
      if (remove) queue.posted.erase(it);
      posted = true;
      break;
    }
    // Quit is handed out once no posted message passes the filter, and the filter does not apply
    // to quit itself.
    if (!posted && queue.quit) {
      *out = MSG{nullptr, WM_QUIT, WPARAM(queue.quitCode), 0, 0, {}};
      if (remove) queue.quit = false;
      return true;
    }
  }
  if (posted) {
    // The key and button states follow the input the thread takes.
    if (remove) NoteInput(out->message, out->wParam);
    return true;
  }
  if (RangePasses(first, last, WM_PAINT) && TakePaintMessage(queue, filter, out)) return true;
  return TakeDueTimer(queue, filter, first, last, remove, out);
}

// Repeats PeekOnce until it yields a message, or makes one pass when wait is false. Time and
// cursor position are stamped at retrieval, and last keeps the copy that GetMessagePos and
// GetMessageTime read.
bool Peek(MSG *out, HWND filter, UINT first, UINT last, UINT flags, bool wait) {
  ThreadQueue &queue = CurrentQueue();
  for (;;) {
    // Must come before the pass. If it were read afterwards, a post landing in between would
    // already be part of seen and the thread would sleep through it.
    uint32_t seen = queue.word->load(std::memory_order_acquire);
    if (PeekOnce(queue, out, filter, first, last, flags)) {
      out->time = GetTickCount();
      GetCursorPos(&out->pt);
      queue.last = *out;
      return true;
    }
    if (!wait) return false;
    WaitOnQueue(queue, seen, NextTimerDue(queue));
  }
}

}  // namespace

// The earliest due time, or 0 when there are no timers, which WaitOnQueue takes as no deadline.
uint64_t NextTimerDue(ThreadQueue &queue) {
  std::lock_guard<std::mutex> hold(queue.lock);
  uint64_t next = 0;
  for (const Timer &t : queue.timers)
    if (!next || t.dueNs < next) next = t.dueNs;
  return next;
}

// Makes a WM_TIMER from the first due timer in list order that passes the filters. Without remove
// the timer stays due, so the next peek reports it again.
bool TakeDueTimer(ThreadQueue &queue, HWND filter, UINT first, UINT last, bool remove, MSG *msg) {
  if (!RangePasses(first, last, WM_TIMER)) return false;
  std::lock_guard<std::mutex> hold(queue.lock);
  uint64_t now = MonotonicNs();
  for (Timer &t : queue.timers) {
    if (t.dueNs > now || !WindowPasses(filter, t.hwnd)) continue;
    *msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
    if (remove) {
      // With a 10 ms period, a timer due at 100 ms but taken at 135 ms is next due at 145 ms.
      t.dueNs = now + t.periodNs;  // missed periods are not made up
      queue.timerSeen = false;
    }
    return true;
  }
  return false;
}

void KillWindowTimers(HWND hwnd) {
  // The order is g_queuesLock first, then a queue's own lock. Code that needs both must keep it,
  // or two threads can block each other.
  std::lock_guard<std::mutex> hold(g_queuesLock);
  for (auto &[tid, queue] : Queues()) {
    std::lock_guard<std::mutex> qhold(queue->lock);
    auto &timers = queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.hwnd == hwnd; }), timers.end());
  }
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return Fail(ERROR_INVALID_PARAMETER, -1);
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !CheckWindow(hwnd)) return -1;
  // With wait set, Peek returns only once msg is filled, so its result needs no check. The zero
  // returned for WM_QUIT is what ends a message loop, while errors give -1.
  Peek(msg, hwnd, first, last, PM_REMOVE, true);
  return msg->message != WM_QUIT;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) { return GetMessageW(msg, hwnd, first, last); }

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  if (!msg) return Fail(ERROR_INVALID_PARAMETER);
  return Peek(msg, hwnd, first, last, flags, false);
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  return PeekMessageW(msg, hwnd, first, last, flags);
}

// Serves sent messages while it waits, and returns for a new arrival, a due timer or a pending
// paint without taking any of them.
BOOL WINAPI WaitMessage(void) {
  ThreadQueue &queue = CurrentQueue();
  for (;;) {
    uint32_t seen = queue.word->load(std::memory_order_acquire);
    DrainRemote(queue);
    while (ServeOneSent(queue)) {
    }
    DWORD bits;
    {
      std::lock_guard<std::mutex> hold(queue.lock);
      bits = queue.newBits;
    }
    if (bits) return TRUE;
    uint64_t due = NextTimerDue(queue);
    if (due && due <= MonotonicNs()) return TRUE;
    if (PaintPending(queue, nullptr)) return TRUE;
    WaitOnQueue(queue, seen, due);
  }
}

// The low word holds what is new since the last look, the high word what is there now. One fresh
// key message asked for with QS_KEY gives 0x00010001, and a second call gives 0x00010000. newBits
// is cleared whole, including bits outside flags.
DWORD WINAPI GetQueueStatus(UINT flags) {
  ThreadQueue &queue = CurrentQueue();
  DrainRemote(queue);
  DWORD current = InputBits(queue);
  DWORD added;
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    added = queue.newBits & current;
    // A due timer counts as new once, until one of its messages is taken.
    if ((current & QS_TIMER) && !queue.timerSeen) added |= QS_TIMER;
    queue.timerSeen = (current & QS_TIMER) != 0;
    queue.newBits = 0;
  }
  return MAKELONG(WORD(added & flags), WORD(current & flags));
}

BOOL WINAPI GetInputState(void) { return (GetQueueStatus(QS_INPUT) & 0xFFFF0000u) != 0; }

// Sets a flag instead of posting, so that matching posted messages still come out first. A second
// call before the quit is taken replaces the code.
VOID WINAPI PostQuitMessage(int code) {
  ThreadQueue &queue = CurrentQueue();
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.quit = true;
    queue.quitCode = code;
    queue.newBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WakeQueue(queue);
}

// Turns a key-down into a character message in the caller's own queue, which needs no wake. Letter
// keys carry the uppercase code, so without Shift 'A' (65) becomes 'a' (97). Keys outside the
// cases below return FALSE.
BOOL WINAPI TranslateMessage(const MSG *msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WPARAM key = msg->wParam;
  WPARAM ch = 0;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (key >= 'A' && key <= 'Z')
    ch = shift ? key : key + 32;
  else if ((key >= '0' && key <= '9') || key == VK_SPACE)
    ch = key;
  else if (key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE)
    ch = key;
  if (!ch) return FALSE;
  MSG out = *msg;
  out.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  out.wParam = ch;
  ThreadQueue &queue = CurrentQueue();
  {
    // The character goes ahead of what was posted after the key.
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.posted.push_front(out);
    queue.newBits |= QS_KEY;
  }
  return TRUE;
}

namespace {
LRESULT Dispatch(const MSG *msg, bool unicode) {
  if (!msg) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure of a timer of this thread is called: a posted
    // WM_TIMER from elsewhere cannot make the thread call any address.
    ThreadQueue &queue = CurrentQueue();
    TIMERPROC proc = nullptr;
    {
      // The procedure is looked up under the lock but called after it is released, because it may
      // call SetTimer or KillTimer on this queue. If the timer is gone by now, the message is
      // dropped.
      std::lock_guard<std::mutex> hold(queue.lock);
      for (const Timer &t : queue.timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) proc = t.proc;
    }
    if (!proc) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  WindowRef w = FindWindowRef(msg->hwnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  // A window procedure runs on the thread that owns the window, so a message for another thread's
  // window is refused.
  if (w->tid != GetCurrentThreadId()) return Fail(ERROR_MESSAGE_SYNC_ONLY, 0);
  return CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam, unicode);
}
}  // namespace

LRESULT WINAPI DispatchMessageW(const MSG *msg) { return Dispatch(msg, true); }
LRESULT WINAPI DispatchMessageA(const MSG *msg) { return Dispatch(msg, false); }

DWORD WINAPI GetMessagePos(void) {
  const MSG &m = CurrentQueue().last;
  // Each coordinate is cut to 16 unsigned bits, so a negative x does not spill into y: (-1, 5)
  // gives 0x0005FFFF.
  WORD x = WORD(m.pt.x), y = WORD(m.pt.y);
  return DWORD(x) | (DWORD(y) << 16);
}

LONG WINAPI GetMessageTime(void) { return LONG(CurrentQueue().last.time); }

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadQueue *queue = &CurrentQueue();
  QueueRef owner;
  if (hwnd) {
    WindowRef w = CheckWindow(hwnd);
    if (!w) return 0;
    // The timer goes into the queue of the window's own thread, where its WM_TIMER is retrieved.
    // owner keeps that queue alive until the timer is stored.
    owner = QueueOfThread(w->tid);
    if (!owner) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    queue = owner.get();
  }
  uint64_t period = TimerPeriodNs(elapse);
  uint64_t due = MonotonicNs() + period;
  std::lock_guard<std::mutex> hold(queue->lock);
  auto &timers = queue->timers;
  if (!hwnd) {
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer &t) { return !t.hwnd && t.id == id; });
    // A thread timer keeps its id only if that id already exists, in which case it is restarted
    // below. New ids count down from 0x7FFF to 0x100, then start again, skipping those in use in
    // this queue.
    if (it == timers.end() || id == 0) {
      // A thread timer gets an id of the system's choosing.
      static UINT_PTR nextId = 0x7FFF;
      do {
        id = nextId--;
        if (nextId < 0x100) nextId = 0x7FFF;
      } while (std::any_of(timers.begin(), timers.end(), [&](const Timer &t) { return !t.hwnd && t.id == id; }));
      timers.push_back(Timer{nullptr, id, proc, period, due});
      return id;
    }
    it->proc = proc;
    it->periodNs = period;
    it->dueNs = due;
    return id;
  }
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end())
    timers.push_back(Timer{hwnd, id, proc, period, due});
  else
    *it = Timer{hwnd, id, proc, period, due};
  // Zero would read as failure, so a window timer with id 0 reports 1, though it is stored and
  // delivered with id 0.
  return id ? id : 1;
}

// Looks in the same queue SetTimer would have used: the window's thread for a window timer, the
// caller's own for a thread timer.
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  QueueRef queue = CurrentQueueRef();
  if (hwnd) {
    WindowRef w = CheckWindow(hwnd);
    if (!w) return FALSE;
    queue = QueueOfThread(w->tid);
    if (!queue) return FALSE;
  }
  std::lock_guard<std::mutex> hold(queue->lock);
  auto &timers = queue->timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  // A WM_TIMER of it already taken out stays; none is made any more.
  return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) { return 500; }
