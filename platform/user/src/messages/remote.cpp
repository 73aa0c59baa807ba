// Messages between processes. Each thread with a queue has a datagram
// socket of its own (in the abstract namespace, named by the machine root
// and the thread id); a datagram carries a posted or sent message with the
// data it points to (WM_COPYDATA's block, the text of the text messages),
// or a reply. After sending, the sender bumps the receiver's wake word in
// the machine's table, so a receiver asleep in GetMessage or
// MsgWaitForMultipleObjects wakes.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/machine_windows.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

using quiv::Fail;

namespace quiv::user {

namespace {

// Carries window messages between processes as datagrams, each a fixed header followed by an
// optional payload. A sender writes the datagram, counts it in the receiver's words and wakes it;
// the receiver drains as many as were counted and turns them into posted messages, sent messages
// or replies. A blocking send records its id in a table of the sending thread and loops, draining
// and serving incoming messages until the reply, the time-out or the loss of the receiver ends it.
// Window commands travel the same way but get no answer.
enum WireKind : uint32_t { kPost = 1, kSend = 2, kNotify = 3, kReply = 4, kCommand = 5 };
// kTextOut appears both ways: a request names only the room in textOutChars, and the reply carries
// the characters.
enum PayloadKind : uint32_t { kNoPayload = 0, kCopyData = 1, kTextIn = 2, kTextOut = 3 };

// Copied byte for byte between processes, so both ends must agree on the layout. The fixed-width
// fields fall on their natural alignment and fill 72 bytes without gaps.
struct Wire {
  uint32_t kind;
  uint32_t senderTid;
  // Chosen by the sender and returned unchanged in the reply, which is how the reply finds its
  // Pending entry.
  uint64_t id;
  uint32_t hwnd;
  uint32_t msg;
  uint64_t wParam;
  int64_t lParam;
  int64_t result;
  uint64_t dwData;
  uint32_t payloadKind;
  // Must equal the bytes that follow the header; DrainRemote drops a datagram where it does not.
  uint32_t payloadSize;
  uint32_t textOutChars;
  uint32_t flags;  // kNoWindow in a reply
};

constexpr uint32_t kNoWindow = 1;

// Limits header and payload together: SendWire refuses more, and the receive buffer has this size,
// so what SendWire lets through is not cut off.
constexpr size_t kMaxDatagram = 200 * 1024;
constexpr int kSocketBuffer = 4 * 1024 * 1024;

// The state of one blocking send. The table is per thread and needs no lock, because replies
// arrive at the sending thread's own socket and that thread drains them.
struct Pending {
  bool done = false;
  LRESULT result = 0;
  bool noWindow = false;
  std::u16string text;
};
thread_local std::unordered_map<uint64_t, Pending> t_pending;
thread_local uint64_t t_nextId = 1;

// Builds the socket name of a thread. Sender and receiver compute it independently, so the hash of
// the root must come out the same in both processes.
sockaddr_un Address(DWORD tid, socklen_t *length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  size_t rootHash = std::hash<std::string>()(CurrentMachine().root);
  // The first byte of sun_path stays zero, which marks an abstract name. Every byte within the
  // length belongs to such a name, so length covers the zero and the printed characters and
  // nothing after them.
  int n = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "quiv-ui/%zx/%u", rootHash, unsigned(tid));
  *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
  return address;
}

// The wake words of the threads this thread sends to. A word's entry is
// only reused for another thread once its thread is gone, so a stale word
// costs a spurious wake-up at most; the cache follows the machine.
QueueWords *CachedWordOf(DWORD tid) {
  thread_local std::unordered_map<DWORD, QueueWords *> words;
  thread_local unsigned generation = 0;
  if (generation != MachineGeneration()) {
    words.clear();
    generation = MachineGeneration();
  }
  auto it = words.find(tid);
  if (it != words.end()) return it->second;
  QueueWords *word = QueueWordOf(tid, nullptr);
  // A missing word is not cached, so a thread that registers later is still found.
  if (word) words[tid] = word;
  return word;
}

bool SendWire(ThreadQueue &from, DWORD tid, const Wire &wire, const void *payload, size_t size) {
  if (from.socket < 0) OpenRemoteSocket(from);
  if (from.socket < 0 || sizeof wire + size > kMaxDatagram) return Fail(ERROR_NOT_ENOUGH_MEMORY, false);
  socklen_t length;
  sockaddr_un address = Address(tid, &length);
  iovec parts[2] = {{const_cast<Wire *>(&wire), sizeof wire}, {const_cast<void *>(payload), size}};
  msghdr header{};
  header.msg_name = &address;
  header.msg_namelen = length;
  header.msg_iov = parts;
  header.msg_iovlen = size ? 2 : 1;
  // The send does not block. A full receiver gives EAGAIN, reported as a quota error; other
  // failures, such as no socket under that name, are reported as an invalid window.
  if (sendmsg(from.socket, &header, MSG_DONTWAIT | MSG_NOSIGNAL) < 0)
    return Fail(errno == EAGAIN ? ERROR_NOT_ENOUGH_QUOTA : ERROR_INVALID_WINDOW_HANDLE, false);
  if (QueueWords *words = CachedWordOf(tid)) {
    // Counted after the datagram is in the socket and before the wake. Counted earlier, the
    // receiver could use up the count on an empty socket and leave the datagram lying there.
    words->remote.fetch_add(1, std::memory_order_release);
    WakeWord(&words->wake);
  }
  return true;
}

HWND ToHandle(uint32_t value) { return reinterpret_cast<HWND>(uintptr_t(value)); }
// Handles travel as 32 bits, so a handle must fit in them to come back the same.
uint32_t FromHandle(HWND hwnd) { return uint32_t(reinterpret_cast<uintptr_t>(hwnd)); }

// Turns one datagram into queue state. It must run on the thread that owns queue, since t_pending
// belongs to that thread. Sent messages are only queued here; ServeOneSent runs them later.
void Receive(ThreadQueue &queue, const Wire &wire, const BYTE *payload, size_t size) {
  switch (wire.kind) {
    case kReply: {
      auto it = t_pending.find(wire.id);
      if (it == t_pending.end()) return;  // a reply that came after its time-out
      it->second.done = true;
      it->second.result = LRESULT(wire.result);
      it->second.noWindow = (wire.flags & kNoWindow) != 0;
      if (wire.payloadKind == kTextOut)
        it->second.text.assign(reinterpret_cast<const char16_t *>(payload), size / sizeof(char16_t));
      return;
    }
    case kPost: {
      MSG msg{ToHandle(wire.hwnd), wire.msg, WPARAM(wire.wParam), LPARAM(wire.lParam), 0, {}};
      PostToQueue(queue, msg);
      return;
    }
    case kSend:
    case kNotify:
    case kCommand: {
      auto sent = std::make_shared<SentMessage>();
      sent->hwnd = ToHandle(wire.hwnd);
      sent->msg = wire.kind == kCommand ? 0 : wire.msg;
      sent->wParam = WPARAM(wire.wParam);
      sent->lParam = LPARAM(wire.lParam);
      sent->notify = wire.kind != kSend;
      // Only a blocking send names a thread to answer. For the others FinishSend stops at notify.
      sent->remoteTid = wire.kind == kSend ? wire.senderTid : 0;
      sent->remoteId = wire.id;
      // The message owns its data, and lParam is pointed into it below, so the pointers hold for
      // as long as the SentMessage lives and its buffers are not resized.
      sent->payload.assign(payload, payload + size);
      if (wire.kind == kCommand) {
        sent->copyData.dwData = wire.msg;  // the command
      } else if (wire.payloadKind == kCopyData) {
        sent->copyData.dwData = ULONG_PTR(wire.dwData);
        sent->copyData.cbData = DWORD(size);
        sent->copyData.lpData = size ? sent->payload.data() : nullptr;
        sent->lParam = reinterpret_cast<LPARAM>(&sent->copyData);
      } else if (wire.payloadKind == kTextIn) {
        // Two zero bytes end the UTF-16 text, which travels without a terminator. The resize may
        // move the buffer, so lParam is taken after it.
        sent->payload.resize(size + 2, 0);
        sent->lParam = reinterpret_cast<LPARAM>(sent->payload.data());
      } else if (wire.payloadKind == kTextOut) {
        // One element more than the room asked for, all zero, so RemoteReply finds an end to the
        // text.
        sent->textOut.assign(size_t(wire.textOutChars) + 1, u'\0');
        sent->wParam = wire.textOutChars;
        sent->lParam = reinterpret_cast<LPARAM>(sent->textOut.data());
      }
      if (wire.kind == kCommand) sent->wParam = WPARAM(wire.wParam);
      // Text on the wire is UTF-16, whichever character set the sender used.
      sent->unicode = true;
      // The all-ones id marks a command for RunWindowCommand. Ids of real sends count up from 1.
      if (wire.kind == kCommand) sent->msg = 0, sent->remoteId = ~0ull;
      {
        std::lock_guard<std::mutex> hold(queue.lock);
        queue.incoming.push_back(sent);
        queue.newBits |= QS_SENDMESSAGE;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

// Closes any earlier socket first, which frees its name for the new bind. On failure socket stays
// -1: draining then does nothing and SendWire tries to open it again.
void OpenRemoteSocket(ThreadQueue &queue) {
  if (queue.socket >= 0) {
    close(queue.socket);
    queue.socket = -1;
  }
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  int size = kSocketBuffer;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  socklen_t length;
  sockaddr_un address = Address(queue.tid, &length);
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
    close(fd);
    return;
  }
  queue.socket = fd;
}

void DrainRemote(ThreadQueue &queue) {
  // Senders count their datagrams in the words once each is in the socket:
  // as many reads as were counted, and none when nothing was.
  if (queue.socket < 0) return;
  // Takes the count and resets it in one step, so datagrams counted during the loop are left for
  // the next drain.
  uint32_t count = queue.words->remote.exchange(0, std::memory_order_acq_rel);
  // One buffer per thread is enough because Receive copies what it keeps and runs no window
  // procedure, so the buffer is not reused in the middle of a datagram.
  static thread_local std::vector<BYTE> buffer(kMaxDatagram);
  while (count--) {
    ssize_t n = recv(queue.socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) return;
    if (size_t(n) < sizeof(Wire)) continue;
    Wire wire;
    memcpy(&wire, buffer.data(), sizeof wire);
    size_t size = size_t(n) - sizeof wire;
    if (wire.payloadSize != size) continue;
    Receive(queue, wire, buffer.data() + sizeof wire, size);
  }
}

// Success means the datagram reached the receiver's socket, not that the message was handled.
// lParam travels as a plain number; nothing it might point to is sent.
bool RemotePost(HWND hwnd, DWORD tid, const MSG &msg) {
  Wire wire{};
  wire.kind = kPost;
  wire.senderTid = GetCurrentThreadId();
  wire.hwnd = FromHandle(hwnd);
  wire.msg = msg.message;
  wire.wParam = msg.wParam;
  wire.lParam = msg.lParam;
  return SendWire(CurrentQueue(), tid, wire, nullptr, 0);
}

// Sends a message to another process and, unless notify is set, waits for its result. Data behind
// lParam is packed by kind of message, with ANSI text converted to UTF-16. While waiting, the
// thread keeps serving messages sent to it, so a receiver that sends back before answering does
// not leave both stuck.
bool RemoteSend(HWND hwnd, DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode, bool notify, DWORD timeout,
                LRESULT *result) {
  ThreadQueue &queue = CurrentQueue();
  Wire wire{};
  wire.kind = notify ? kNotify : kSend;
  wire.senderTid = queue.tid;
  wire.id = t_nextId++;
  wire.hwnd = FromHandle(hwnd);
  wire.msg = msg;
  wire.wParam = wParam;
  wire.lParam = lParam;
  const void *payload = nullptr;
  size_t size = 0;
  std::u16string text;
  if (msg == WM_COPYDATA && lParam) {
    // Only the block travels: cbData bytes of it.
    auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    wire.payloadKind = kCopyData;
    wire.dwData = cds->dwData;
    payload = cds->lpData;
    size = cds->lpData ? cds->cbData : 0;
  } else if (TextMessageIn(msg) && lParam) {
    // payload points into text, which is why text is declared outside this block: it has to last
    // until SendWire has run.
    text = unicode ? std::u16string(WideArg(reinterpret_cast<LPCWSTR>(lParam))) : Utf16FromAnsi(reinterpret_cast<LPCSTR>(lParam));
    wire.payloadKind = kTextIn;
    payload = text.c_str();
    size = text.size() * sizeof(char16_t);
  } else if (TextMessageOut(msg) && lParam && wParam) {
    wire.payloadKind = kTextOut;
    // At most 65536 characters are asked for, however large the caller's buffer is.
    wire.textOutChars = uint32_t(std::min<WPARAM>(wParam, 1 << 16));
  }
  wire.payloadSize = uint32_t(size);
  if (notify) return SendWire(queue, tid, wire, payload, size);

  // Receive ignores a reply whose id has no entry, so the entry is made before the message leaves.
  t_pending[wire.id] = Pending();
  if (!SendWire(queue, tid, wire, payload, size)) {
    t_pending.erase(wire.id);
    return false;
  }
  // Zero stands for no deadline, as in WaitOnQueue.
  uint64_t deadline = timeout == INFINITE ? 0 : MonotonicNs() + uint64_t(ScaleTimeout(timeout)) * 1000000ull;
  uint64_t nextCheck = MonotonicNs() + 200000000ull;
  for (;;) {
    // Read before draining, so a reply that arrives after the drain changes the word and the wait
    // below returns at once.
    uint32_t seen = queue.word->load(std::memory_order_acquire);
    DrainRemote(queue);
    Pending &pending = t_pending[wire.id];
    if (pending.done) {
      *result = pending.result;
      if (pending.noWindow) {
        t_pending.erase(wire.id);
        return Fail(ERROR_INVALID_WINDOW_HANDLE, false);
      }
      if (wire.payloadKind == kTextOut) {
        // The text comes back into the caller's buffer, in its character set.
        size_t room = size_t(wParam) - 1;
        // room leaves space for the terminator: with wParam 10, at most 9 characters are copied.
        // The result becomes the count copied, in bytes for an ANSI caller.
        if (unicode) {
          size_t count = std::min(pending.text.size(), room);
          memcpy(reinterpret_cast<char16_t *>(lParam), pending.text.data(), count * sizeof(char16_t));
          reinterpret_cast<char16_t *>(lParam)[count] = 0;
          *result = LRESULT(count);
        } else {
          std::string ansi = AnsiFromUtf16(pending.text);
          size_t count = std::min(ansi.size(), room);
          memcpy(reinterpret_cast<char *>(lParam), ansi.data(), count);
          reinterpret_cast<char *>(lParam)[count] = 0;
          *result = LRESULT(count);
        }
      }
      t_pending.erase(wire.id);
      return true;
    }
    // After serving one message the loop starts over, since the procedure may have taken long
    // enough for the reply to arrive.
    if (ServeOneSent(queue)) continue;
    uint64_t now = MonotonicNs();
    if (deadline && now >= deadline) {
      // With the entry gone, a reply that still comes is dropped by Receive.
      t_pending.erase(wire.id);
      return Fail(ERROR_TIMEOUT, false);
    }
    if (now >= nextCheck) {
      // A receiver that died never answers.
      if (!QueueWordOf(tid, nullptr)) {
        t_pending.erase(wire.id);
        return Fail(ERROR_INVALID_WINDOW_HANDLE, false);
      }
      nextCheck = now + 200000000ull;
    }
    // Sleeps to the nearer of the two times. With a 1000 ms time-out the thread wakes about every
    // 200 ms to check on the receiver.
    uint64_t wake = deadline ? std::min(deadline, nextCheck) : nextCheck;
    WaitOnQueue(queue, seen, wake);
  }
}

// Answers a blocking send with its id and result, plus any text the procedure wrote. A window that
// cannot be found sets kNoWindow, which the sender turns into ERROR_INVALID_WINDOW_HANDLE.
void RemoteReply(SentMessage &sent) {
  Wire wire{};
  wire.kind = kReply;
  wire.senderTid = GetCurrentThreadId();
  wire.id = sent.remoteId;
  wire.result = sent.result;
  if (sent.hwnd && !FindWindowRef(sent.hwnd)) wire.flags |= kNoWindow;
  const void *payload = nullptr;
  size_t size = 0;
  if (!sent.textOut.empty()) {
    // Counts up to the first zero, stopping short of the last element in any case. For "Hi" n is 2
    // and 4 bytes are sent, without the terminator.
    size_t n = 0;
    while (n + 1 < sent.textOut.size() && sent.textOut[n]) ++n;
    wire.payloadKind = kTextOut;
    payload = sent.textOut.data();
    size = n * sizeof(char16_t);
  }
  wire.payloadSize = uint32_t(size);
  SendWire(CurrentQueue(), sent.remoteTid, wire, payload, size);
}

// Returns true for any message marked as a command, even one with an unknown number, so
// ServeOneSent does not pass it to a window procedure. Command 1 shows the window with wParam as
// the show state, and command 2 brings it to the foreground.
bool RunWindowCommand(SentMessage &sent) {
  if (sent.remoteId != ~0ull) return false;
  if (sent.copyData.dwData == 1) ShowWindow(sent.hwnd, int(sent.wParam));
  if (sent.copyData.dwData == 2) SetForegroundWindow(sent.hwnd);
  return true;
}

QUIV_INTERNAL bool RemoteWindowCommand(HWND hwnd, UINT command, WPARAM wParam);

// Finds the window's thread through the machine's window list and sends the command without
// waiting, so true means sent, not carried out.
bool RemoteWindowCommand(HWND hwnd, UINT command, WPARAM wParam) {
  TopWindowInfo info;
  if (!RemoteTopWindow(hwnd, &info)) return Fail(ERROR_INVALID_WINDOW_HANDLE, false);
  Wire wire{};
  wire.kind = kCommand;
  wire.senderTid = GetCurrentThreadId();
  wire.hwnd = FromHandle(hwnd);
  wire.msg = command;
  wire.wParam = wParam;
  return SendWire(CurrentQueue(), info.tid, wire, nullptr, 0);
}

}  // namespace quiv::user
