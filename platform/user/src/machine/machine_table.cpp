// The machine-wide table of processes, queue threads, top-level windows and
// registered messages in run/windows, a run segment: its header tells a
// table of this layout from a torn or foreign file, and a table nobody
// holds is rebuilt empty.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/run_segment.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/machine_windows.h"
#include "quiv/kernel/waitable.h"

namespace quiv::user {

namespace {

constexpr unsigned kMaxThreads = 1024;
constexpr unsigned kMaxTopWindows = 2048;
constexpr unsigned kMaxMessageNames = 2048;
constexpr unsigned kWindowsPerProcess = 16383;

struct ProcessEntry {
  uint32_t pid;  // 0: free
  uint32_t nextIndex;
};

struct ThreadEntry {
  uint32_t tid;  // 0: free
  uint32_t slot;
  QueueWords words;
};

struct TopEntry {
  uint32_t hwnd;  // 0: free
  uint32_t slot;
  uint32_t pid;
  uint32_t tid;
  uint32_t style;
  uint32_t exStyle;
  uint64_t order;  // larger is nearer the top
  char16_t className[kNameChars + 1];
  char16_t text[kNameChars + 1];
};

struct NameEntry {
  char16_t name[kNameChars + 1];
};

struct Segment {
  RunSegmentHeader header;
  SyncLock lock;
  uint64_t nextOrder;
  uint32_t messageCount;
  ProcessEntry processes[kMaxProcesses];
  ThreadEntry threads[kMaxThreads];
  TopEntry windows[kMaxTopWindows];
  NameEntry messages[kMaxMessageNames];
};

static_assert(offsetof(Segment, lock) == kRunSegmentLockOffset);

// Windows live no longer than their processes: a table nobody holds
// starts empty.
constexpr RunSegmentKind kSegmentKind = {"windows", 0x51574e44, 2, sizeof(Segment), sizeof(Segment), true};

// The byte of the file each process keeps locked while it lives.
off_t LockOffset(unsigned slot) { return off_t(kRunSegmentLiveBase + slot); }

struct Attachment {
  std::string root;
  int fd = -1;
  Segment *segment = nullptr;
  int slot = -1;
  unsigned generation = 0;
};

std::mutex g_attachLock;
Attachment g_attached;
unsigned g_generation = 1;

bool SlotAlive(int fd, unsigned slot) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = LockOffset(slot);
  probe.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return true;
  return probe.l_type != F_UNLCK;
}

// With the segment lock held: drops what dead processes left behind.
void Sweep(Attachment &a) {
  Segment &s = *a.segment;
  for (unsigned slot = 0; slot < kMaxProcesses; ++slot) {
    if (!s.processes[slot].pid || int(slot) == a.slot || SlotAlive(a.fd, slot)) continue;
    s.processes[slot].pid = 0;
    for (ThreadEntry &t : s.threads)
      if (t.tid && t.slot == slot) t.tid = 0;
    for (TopEntry &w : s.windows)
      if (w.hwnd && w.slot == slot) w.hwnd = 0;
  }
}

void CopyName(char16_t *to, std::u16string_view from) {
  size_t n = std::min<size_t>(from.size(), kNameChars);
  std::memcpy(to, from.data(), n * sizeof(char16_t));
  to[n] = 0;
}

// The attachment for the current machine, opened on first use; null when
// run/windows cannot be opened. Called with g_attachLock held.
Attachment *Attach() {
  const Machine &machine = CurrentMachine();
  if (g_attached.segment && g_attached.root == machine.root) return &g_attached;
  if (g_attached.segment) {
    // A new machine (tests switch roots): the old mapping stays valid for
    // words still in use, its process lock goes with the descriptor.
    close(g_attached.fd);
    g_attached = Attachment();
    ++g_generation;
  }
  int fd = -1;
  void *base = OpenRunSegment(
      machine.root, kSegmentKind, MachineStartStamp(),
      [](void *at, RunSegmentState state) {
        auto *s = static_cast<Segment *>(at);
        if (state == RunSegmentState::Shared) return;
        s->lock.Init(true);
        s->nextOrder = 1;
      },
      &fd);
  if (!base) return nullptr;
  Segment *s = static_cast<Segment *>(base);
  g_attached.root = machine.root;
  g_attached.fd = fd;
  g_attached.segment = s;
  g_attached.generation = g_generation;

  // A slot of our own, held by a file lock on its byte.
  s->lock.Lock();
  Sweep(g_attached);
  for (unsigned slot = 0; slot < kMaxProcesses; ++slot) {
    if (s->processes[slot].pid) continue;
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    hold.l_start = LockOffset(slot);
    hold.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &hold) != 0) continue;
    s->processes[slot].pid = static_cast<uint32_t>(getpid());
    s->processes[slot].nextIndex = 1;
    g_attached.slot = int(slot);
    break;
  }
  s->lock.Unlock();
  return &g_attached;
}

// Runs fn(attachment, segment) under both locks; false without a table.
template <typename Fn>
bool WithSegment(Fn fn) {
  std::lock_guard<std::mutex> hold(g_attachLock);
  Attachment *a = Attach();
  if (!a || a->slot < 0) return false;
  a->segment->lock.Lock();
  // A process that died inside the lock may have left its entries half
  // written: they go with it.
  if (a->segment->lock.TakeRecovery()) Sweep(*a);
  fn(*a, *a->segment);
  a->segment->lock.Unlock();
  return true;
}

}  // namespace

int ProcessSlot() {
  std::lock_guard<std::mutex> hold(g_attachLock);
  Attachment *a = Attach();
  return a ? a->slot : -1;
}

unsigned MachineGeneration() {
  std::lock_guard<std::mutex> hold(g_attachLock);
  Attachment *a = Attach();
  return a ? a->generation : 0;
}

HWND NewWindowHandle() {
  uint32_t value = 0;
  WithSegment([&](Attachment &a, Segment &s) {
    ProcessEntry &p = s.processes[a.slot];
    // Indices are handed out in turn, so a handle is not soon reused.
    uint32_t index = p.nextIndex;
    if (index == 0 || index > kWindowsPerProcess) index = 1;
    p.nextIndex = index + 1;
    value = ((uint32_t(a.slot + 1) << 14) | index) << 2;
  });
  return reinterpret_cast<HWND>(uintptr_t(value));
}

void FreeWindowHandle(HWND) {}

int HandleSlot(HWND hwnd) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  if (value == 0 || (value & 3) || value >= (uintptr_t(1) << 24)) return -1;
  int slot = int(value >> 16) - 1;
  if (slot < 0 || slot >= int(kMaxProcesses) || ((value >> 2) & 0x3FFF) == 0) return -1;
  return slot;
}

void PublishTopWindow(const TopWindowInfo &info) {
  WithSegment([&](Attachment &a, Segment &s) {
    uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(info.hwnd));
    TopEntry *entry = nullptr;
    for (TopEntry &w : s.windows)
      if (w.hwnd == value) entry = &w;
    if (!entry) {
      Sweep(a);
      for (TopEntry &w : s.windows)
        if (!w.hwnd && !entry) entry = &w;
      if (!entry) return;
      entry->order = s.nextOrder++;
    }
    entry->hwnd = value;
    entry->slot = uint32_t(a.slot);
    entry->pid = info.pid;
    entry->tid = info.tid;
    entry->style = info.style;
    entry->exStyle = info.exStyle;
    CopyName(entry->className, info.className);
    CopyName(entry->text, info.text);
  });
}

void UnpublishTopWindow(HWND hwnd) {
  uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(hwnd));
  WithSegment([&](Attachment &, Segment &s) {
    for (TopEntry &w : s.windows)
      if (w.hwnd == value) w.hwnd = 0;
  });
}

void RaiseTopWindow(HWND hwnd) {
  uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(hwnd));
  WithSegment([&](Attachment &, Segment &s) {
    for (TopEntry &w : s.windows)
      if (w.hwnd == value) w.order = s.nextOrder++;
  });
}

namespace {
TopWindowInfo InfoOf(const TopEntry &w) {
  TopWindowInfo info;
  info.hwnd = reinterpret_cast<HWND>(uintptr_t(w.hwnd));
  info.pid = w.pid;
  info.tid = w.tid;
  info.style = w.style;
  info.exStyle = w.exStyle;
  info.className = w.className;
  info.text = w.text;
  return info;
}
}  // namespace

std::vector<TopWindowInfo> MachineTopWindows() {
  std::vector<std::pair<uint64_t, TopWindowInfo>> found;
  WithSegment([&](Attachment &a, Segment &s) {
    Sweep(a);
    for (const TopEntry &w : s.windows)
      if (w.hwnd) found.emplace_back(w.order, InfoOf(w));
  });
  std::sort(found.begin(), found.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
  std::vector<TopWindowInfo> out;
  out.reserve(found.size());
  for (auto &entry : found) out.push_back(std::move(entry.second));
  return out;
}

bool RemoteTopWindow(HWND hwnd, TopWindowInfo *info) {
  uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(hwnd));
  bool found = false;
  WithSegment([&](Attachment &a, Segment &s) {
    for (const TopEntry &w : s.windows) {
      if (w.hwnd != value) continue;
      if (int(w.slot) != a.slot && !SlotAlive(a.fd, w.slot)) {
        Sweep(a);
        return;
      }
      *info = InfoOf(w);
      found = true;
      return;
    }
  });
  return found;
}

QueueWords *RegisterQueueThread(DWORD tid) {
  QueueWords *word = nullptr;
  WithSegment([&](Attachment &a, Segment &s) {
    ThreadEntry *entry = nullptr;
    for (ThreadEntry &t : s.threads)
      if (t.tid == tid && int(t.slot) == a.slot) entry = &t;
    if (!entry) {
      Sweep(a);
      for (ThreadEntry &t : s.threads)
        if (!t.tid && !entry) entry = &t;
    }
    if (!entry) return;
    entry->tid = tid;
    entry->slot = uint32_t(a.slot);
    word = &entry->words;
  });
  return word;
}

void UnregisterQueueThread(DWORD tid) {
  WithSegment([&](Attachment &a, Segment &s) {
    for (ThreadEntry &t : s.threads)
      if (t.tid == tid && int(t.slot) == a.slot) t.tid = 0;
  });
}

QueueWords *QueueWordOf(DWORD tid, DWORD *pid) {
  QueueWords *word = nullptr;
  WithSegment([&](Attachment &a, Segment &s) {
    for (ThreadEntry &t : s.threads) {
      if (t.tid != tid) continue;
      if (int(t.slot) != a.slot && !SlotAlive(a.fd, t.slot)) continue;
      word = &t.words;
      if (pid) *pid = s.processes[t.slot].pid;
    }
  });
  return word;
}

bool ProcessAlive(DWORD pid) {
  bool alive = false;
  WithSegment([&](Attachment &a, Segment &s) {
    for (unsigned slot = 0; slot < kMaxProcesses; ++slot)
      if (s.processes[slot].pid == pid && (int(slot) == a.slot || SlotAlive(a.fd, slot))) alive = true;
  });
  return alive;
}

UINT RegisterMessageName(std::u16string_view name) {
  if (name.empty() || name.size() > kNameChars) return 0;
  UINT id = 0;
  WithSegment([&](Attachment &, Segment &s) {
    for (uint32_t i = 0; i < s.messageCount; ++i)
      if (EqualsNoCase(name, s.messages[i].name)) {
        id = 0xC000 + i;
        return;
      }
    if (s.messageCount >= kMaxMessageNames) return;
    CopyName(s.messages[s.messageCount].name, name);
    id = 0xC000 + s.messageCount++;
  });
  return id;
}

}  // namespace quiv::user
