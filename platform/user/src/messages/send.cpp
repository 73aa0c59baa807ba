// Sending and posting: SendMessage(Timeout), SendNotifyMessage,
// PostMessage, PostThreadMessage, ReplyMessage, InSendMessage, the
// broadcasts and RegisterWindowMessage.

#include <algorithm>
#include <unordered_map>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

namespace quiv::user {
// ReplyMessage answers through this while the window procedure is still running; the waiting side
// sees the answer as done and result in the shared SentMessage.
QUIV_INTERNAL void FinishSend(const SentRef &sent, LRESULT result);
}

using namespace quiv;
using namespace quiv::user;

namespace {

// Waits for a send of the calling thread to be answered, serving the
// sends that come in meanwhile. False when the time-out (host ms; INFINITE
// for none) passed first.
bool AwaitReply(const SentRef &sent, DWORD timeout, LRESULT *result) {
  // The answer is guarded by the lock of the sender's own queue, not by the lock of the queue the
  // send went to.
  ThreadQueue &queue = CurrentQueue();
  // Zero stands for no deadline. The product needs 64 bits: 5000 ms is 5,000,000,000 ns, more than
  // 32 bits hold. A time-out of 0 still gives a real deadline, so one round of serving runs before
  // giving up.
  uint64_t deadline = timeout == INFINITE ? 0 : MonotonicNs() + uint64_t(ScaleTimeout(timeout)) * 1000000ull;
  for (;;) {
    // Read before done is tested, so the wait below compares with a value older than the test.
    // Read afterwards, a wake-up between the test and the wait could be missed.
    uint32_t seen = queue.word->load(std::memory_order_acquire);
    {
      std::lock_guard<std::mutex> hold(queue.lock);
      if (sent->done) {
        *result = sent->result;
        return true;
      }
    }
    DrainRemote(queue);
    // Serving while waiting keeps two threads that send to each other from blocking for good. Each
    // served send starts the round again, so the answer is looked for first and the deadline is
    // tested only when nothing was left to serve.
    if (ServeOneSent(queue)) continue;
    // The answer may have come since the first look, so done is tested once more. The test and the
    // abandoned mark share one hold of the lock, so this waiter either takes the answer or marks
    // the send, not both.
    if (deadline && MonotonicNs() >= deadline) {
      std::lock_guard<std::mutex> hold(queue.lock);
      if (sent->done) {
        *result = sent->result;
        return true;
      }
      sent->abandoned = true;
      return false;
    }
    WaitOnQueue(queue, seen, deadline);
  }
}

// A send to one window of this process or of another.
bool SendTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode, bool notify, DWORD timeout, LRESULT *result) {
  *result = 0;
  // A window found here belongs to this process; the branch below handles the others.
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    // The thread of a window of another process, looked up once; a window
    // or process that went away answers so, and is looked up again.
    thread_local std::unordered_map<HWND, DWORD> threads;
    thread_local unsigned generation = 0;
    // A change of generation empties the whole cache, so a thread id is not kept past a change
    // among the processes. The cache is per thread and needs no lock.
    if (generation != MachineGeneration()) {
      threads.clear();
      generation = MachineGeneration();
    }
    auto it = threads.find(hwnd);
    DWORD tid;
    if (it != threads.end()) {
      tid = it->second;
    } else {
      TopWindowInfo info;
      // A handle of this process's own slot that was not found above has no window any more, so no
      // other process is asked.
      if (HandleSlot(hwnd) < 0 || HandleSlot(hwnd) == ProcessSlot() || !RemoteTopWindow(hwnd, &info))
        return Fail(ERROR_INVALID_WINDOW_HANDLE, false);
      tid = info.tid;
      threads[hwnd] = tid;
    }
    if (RemoteSend(hwnd, tid, msg, wParam, lParam, unicode, notify, timeout, result)) return true;
    // Only a dead handle drops the cached thread; after another failure, such as a time-out, the
    // entry stays for the next send.
    if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) threads.erase(hwnd);
    return false;
  }
  // A window of the calling thread is called directly, without a queue. The time-out does not
  // apply here, and a notification also runs to its end before the return.
  if (w->tid == GetCurrentThreadId()) {
    *result = CallWindow(hwnd, msg, wParam, lParam, unicode);
    return true;
  }
  QueueRef target = QueueOfThread(w->tid);
  if (!target) return Fail(ERROR_INVALID_WINDOW_HANDLE, false);
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->msg = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->unicode = unicode;
  sent->notify = notify;
  // A notification carries no sender, as nobody waits for its answer.
  if (!notify) sent->sender = CurrentQueueRef();
  {
    std::lock_guard<std::mutex> hold(target->lock);
    target->incoming.push_back(sent);
    target->newBits |= QS_SENDMESSAGE;
  }
  // The wake-up comes after the entry and its bit are in place, so the woken thread finds the
  // send. The lock is released by then, so that thread need not wait for it.
  WakeQueue(*target);
  // The result is still the 0 set at the top, since the procedure has yet to answer.
  if (notify) return true;
  if (!AwaitReply(sent, timeout, result)) return Fail(ERROR_TIMEOUT, false);
  return true;
}

// Every top-level window of the machine, for HWND_BROADCAST.
std::vector<HWND> BroadcastTargets() {
  // The handles are copied out first, so procedures that create or destroy windows during a
  // broadcast do not disturb the loop over them.
  std::vector<HWND> out;
  for (const TopWindowInfo &info : MachineTopWindows())
    if (!(info.style & WS_CHILD)) out.push_back(info.hwnd);
  return out;
}

// A broadcast waits for each window in turn, drops the answers and gives 1. For a single window a
// failed send gives 0, the same as a procedure that answers 0.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  LRESULT result = 0;
  if (hwnd == HWND_BROADCAST) {
    for (HWND target : BroadcastTargets()) {
      LRESULT ignored;
      SendTo(target, msg, wParam, lParam, unicode, false, INFINITE, &ignored);
    }
    return 1;
  }
  SendTo(hwnd, msg, wParam, lParam, unicode, false, INFINITE, &result);
  return result;
}

// The time-out counts for each window separately: a broadcast at 1000 ms that meets three hung
// windows can take three seconds. For a single window, out is left untouched when the send fails.
LRESULT SendTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, PDWORD_PTR out, bool unicode) {
  (void)flags;
  LRESULT result = 0;
  if (hwnd == HWND_BROADCAST) {
    for (HWND target : BroadcastTargets()) SendTo(target, msg, wParam, lParam, unicode, false, timeout, &result);
    if (out) *out = 0;
    return 1;
  }
  if (!SendTo(hwnd, msg, wParam, lParam, unicode, false, timeout, &result)) return 0;
  if (out) *out = DWORD_PTR(result);
  return 1;
}

// Windows of other threads get the message queued, while those of the calling thread are called at
// once through SendTo.
BOOL SendNotify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  LRESULT result;
  if (hwnd == HWND_BROADCAST) {
    for (HWND target : BroadcastTargets()) SendTo(target, msg, wParam, lParam, unicode, true, INFINITE, &result);
    return TRUE;
  }
  return SendTo(hwnd, msg, wParam, lParam, unicode, true, INFINITE, &result) ? TRUE : FALSE;
}

// The two trailing fields, time and point, start as zero. Without a window the message goes to the
// calling thread's own queue.
BOOL PostTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, 0, {}};
  if (!hwnd) return PostToQueue(CurrentQueue(), m);
  if (hwnd == HWND_BROADCAST) {
    // One window that cannot be reached does not stop the broadcast, and the answer is TRUE either
    // way.
    for (HWND target : BroadcastTargets()) {
      m.hwnd = target;
      if (FindWindowRef(target)) {
        if (QueueRef q = QueueOfThread(FindWindowRef(target)->tid)) PostToQueue(*q, m);
      } else {
        TopWindowInfo info;
        if (RemoteTopWindow(target, &info)) RemotePost(target, info.tid, m);
      }
    }
    return TRUE;
  }
  if (WindowRef w = FindWindowRef(hwnd)) {
    QueueRef q = QueueOfThread(w->tid);
    if (!q) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return PostToQueue(*q, m);
  }
  TopWindowInfo info;
  // The owner's thread is looked up anew for each post; the cache in SendTo is not used here.
  if (HandleSlot(hwnd) < 0 || !RemoteTopWindow(hwnd, &info)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return RemotePost(hwnd, info.tid, m);
}

// The message carries no window. The thread is sought as the caller itself, then in this process,
// then on the machine.
BOOL PostThread(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{nullptr, msg, wParam, lParam, 0, {}};
  // The calling thread has a queue as soon as it asks for the window manager.
  if (tid == GetCurrentThreadId()) return PostToQueue(CurrentQueue(), m);
  if (QueueRef q = QueueOfThread(tid)) return PostToQueue(*q, m);
  // A thread without a queue word cannot take messages, so the post fails before anything is sent
  // to another process.
  if (!QueueWordOf(tid, nullptr)) return Fail(ERROR_INVALID_THREAD_ID);
  return RemotePost(nullptr, tid, m);
}

}  // namespace

// The two widths differ only in the flag that travels with the send to the receiving window's
// call.
LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam, true); }
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam, false); }
LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  return SendTimeout(hwnd, msg, wParam, lParam, flags, timeout, result, true);
}
LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  return SendTimeout(hwnd, msg, wParam, lParam, flags, timeout, result, false);
}
BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendNotify(hwnd, msg, wParam, lParam, true);
}
BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendNotify(hwnd, msg, wParam, lParam, false);
}
// Both widths post the same MSG; nothing in it records which of the two was called.
BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostTo(hwnd, msg, wParam, lParam); }
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostTo(hwnd, msg, wParam, lParam); }
BOOL WINAPI PostThreadMessageW(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam) { return PostThread(tid, msg, wParam, lParam); }
BOOL WINAPI PostThreadMessageA(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam) { return PostThread(tid, msg, wParam, lParam); }

BOOL WINAPI InSendMessage(void) {
  SentMessage *sent = CurrentSend();
  return sent != nullptr;
}

// The kind and the replied mark combine: a send already answered with ReplyMessage gives
// ISMEX_SEND | ISMEX_REPLIED.
DWORD WINAPI InSendMessageEx(LPVOID) {
  SentMessage *sent = CurrentSend();
  if (!sent) return ISMEX_NOSEND;
  DWORD flags = sent->notify ? ISMEX_NOTIFY : ISMEX_SEND;
  if (sent->done) flags |= ISMEX_REPLIED;
  return flags;
}

BOOL WINAPI ReplyMessage(LRESULT result) {
  ThreadQueue &queue = CurrentQueue();
  if (queue.serving.empty()) return FALSE;
  // Sends nest, because a procedure that waits for its own send serves others. The last entry is
  // the innermost one, the send being handled now.
  SentRef sent = queue.serving.back();
  // A notification has nobody to answer, and a send takes only one answer, so a second call gives
  // FALSE.
  if (sent->notify || sent->done) return FALSE;
  FinishSend(sent, result);
  return TRUE;
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER, 0);
  return RegisterMessageName(WideArg(name));
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER, 0);
  // The name is widened first, so both widths register through the same wide names.
  return RegisterMessageName(Utf16FromAnsi(name));
}

namespace {
// Gives 1 unless a queried window denies. A null recipients pointer means the windows are
// addressed.
long Broadcast(DWORD flags, LPDWORD recipients, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  // Applications are the top-level windows; the other recipients
  // (drivers, network drivers) have no windows here.
  if (recipients && !(*recipients & (BSM_APPLICATIONS | BSM_ALLDESKTOPS)) && *recipients != BSM_ALLCOMPONENTS) return 1;
  DWORD self = GetCurrentThreadId();
  for (const TopWindowInfo &info : MachineTopWindows()) {
    // This compares processes, so windows of the caller's other threads are skipped too.
    if ((flags & BSF_IGNORECURRENTTASK) && info.pid == GetCurrentProcessId()) continue;
    // A posted message brings no answer back, so BSF_POSTMESSAGE leaves BSF_QUERY without effect.
    if (flags & BSF_POSTMESSAGE) {
      PostMessageW(info.hwnd, msg, wParam, lParam);
      continue;
    }
    LRESULT result = 0;
    // The five seconds apply to each window, not to the whole broadcast.
    DWORD timeout = (flags & BSF_NOHANG) ? 5000 : INFINITE;
    SendTo(info.hwnd, msg, wParam, lParam, unicode, false, timeout, &result);
    // The first denial ends the broadcast, and later windows are not asked. A window that timed
    // out leaves the result 0, which is not the deny value.
    if ((flags & BSF_QUERY) && result == BROADCAST_QUERY_DENY) return 0;
    (void)self;
  }
  return 1;
}
}  // namespace

long WINAPI BroadcastSystemMessageW(DWORD flags, LPDWORD recipients, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Broadcast(flags, recipients, msg, wParam, lParam, true);
}
long WINAPI BroadcastSystemMessageA(DWORD flags, LPDWORD recipients, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Broadcast(flags, recipients, msg, wParam, lParam, false);
}
