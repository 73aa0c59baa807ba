// Events, mutexes and semaphores, unnamed (state in this process) or named
// (state in the machine's shared segment).

#include <memory>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/named_objects.h"
#include "quiv/kernel/unicode.h"
#include "quiv/kernel/waitable.h"

namespace quiv {

namespace {

// signaled is the lasting state, pulsed a count of releases still to be taken. Set, Reset and
// Pulse each clear at least one of the two under the lock, so both are not nonzero at once when
// the lock is free.
struct EventState {
  WaitWords words;
  uint32_t manual;
  uint32_t signaled;
  // Waiters a PulseEvent released that have not woken yet.
  uint32_t pulsed;
};

// owner and recursion are the bookkeeping; ownerLock is a robust pthread mutex held alongside
// them, because a stored thread id alone does not show that the thread has ended.
// MutexObject::Take locks it on the first acquisition and Release unlocks it on the last, so owner
// and ownerLock must change together under the object's lock.
struct MutexState {
  WaitWords words;
  uint32_t owner;  // thread id, 0 when free
  uint32_t recursion;
  uint32_t abandoned;
  OwnerLock ownerLock;  // held by the owner thread
};

struct SemaphoreState {
  WaitWords words;
  int32_t count;
  int32_t maximum;
};

static_assert(sizeof(EventState) <= kNamedStateSize && sizeof(MutexState) <= kNamedStateSize &&
              sizeof(SemaphoreState) <= kNamedStateSize);

// State of this process, or of a named object in the shared segment.
template <class State>
class StateHolder {
 public:
  StateHolder() : own_(std::make_unique<State>()), state_(own_.get()), lock_(&ProcessLock()) {}
  explicit StateHolder(std::unique_ptr<NamedObject> named)
      : named_(std::move(named)), state_(static_cast<State *>(named_->State())), lock_(&named_->Lock()) {}

  State *state() const { return state_; }
  SyncLock &lock() const { return *lock_; }
  // Hands over the memory of the state, to keep it past the object.
  std::shared_ptr<void> Keep() {
    // The shared_ptr is built from the typed pointer, so it still deletes a State or a NamedObject
    // after conversion to shared_ptr<void>. state_ stays usable, but its memory now belongs to the
    // returned pointer.
    if (own_) return std::shared_ptr<State>(own_.release());
    return std::shared_ptr<NamedObject>(named_.release());
  }

 private:
  // A constructor sets one of own_ and named_. Both must stay declared before state_ and lock_,
  // whose initializers read them and run in declaration order.
  std::unique_ptr<State> own_;
  std::unique_ptr<NamedObject> named_;
  State *state_;
  SyncLock *lock_;
};

class EventObject final : public Waitable {
 public:
  // No arguments gives state in this process, still to be filled by Init; a
  // unique_ptr<NamedObject> gives the state of a named object. The other two classes are built the
  // same way.
  template <class... A>
  explicit EventObject(A &&...args) : holder_(std::forward<A>(args)...) {}
  const char *TypeName() const override { return "Event"; }
  SyncLock &Lock() override { return holder_.lock(); }
  void *StateAddress() const { return holder_.state(); }
  WaitWords &Words() override { return S()->words; }
  bool Ready(uint32_t) override { return S()->signaled || S()->pulsed; }
  // Runs with the lock held, after Ready returned true. A manual-reset event stays signaled for
  // the next waiter, an auto-reset one is used up here. Pulses are paid out one thread at a time:
  // with pulsed at 3, three calls bring it to 0. The result is false because an event cannot be
  // abandoned.
  bool Take(uint32_t) override {
    EventState *s = S();
    if (s->signaled) {
      if (!s->manual) s->signaled = 0;
    } else if (s->pulsed) {
      s->pulsed--;
    }
    return false;
  }

  void Set() {
    Lock().Lock();
    S()->signaled = 1;
    S()->pulsed = 0;
    bool wake = MarkChanged(S()->words);
    Lock().Unlock();
    // The wake comes after the unlock, since a woken waiter's first step is to take this same lock
    // and it would otherwise block again.
    if (wake) WakeAll(&S()->words.seq);
  }
  void Reset() {
    Lock().Lock();
    S()->signaled = 0;
    S()->pulsed = 0;
    Lock().Unlock();
  }
  // Releases the threads waiting now (one of them for an auto-reset event)
  // and leaves the event reset.
  void Pulse() {
    Lock().Lock();
    EventState *s = S();
    s->signaled = 0;
    // sleepers counts the threads registered by WaitForObjects, which changes it under this lock.
    // With 3 sleepers a manual-reset event gets pulsed = 3 and an auto-reset one 1; with none it
    // is 0 and no later wait profits from the pulse.
    s->pulsed = s->manual ? s->words.sleepers : (s->words.sleepers ? 1 : 0);
    bool wake = s->pulsed && MarkChanged(s->words);
    Lock().Unlock();
    if (wake) WakeAll(&S()->words.seq);
  }

  static void Init(void *state, bool manual, bool initial) {
    auto *s = new (state) EventState{};
    s->manual = manual;
    s->signaled = initial;
  }

 private:
  EventState *S() const { return holder_.state(); }
  StateHolder<EventState> holder_;
};

class MutexObject final : public Waitable {
 public:
  template <class... A>
  explicit MutexObject(A &&...args) : holder_(std::forward<A>(args)...) {}
  ~MutexObject() override {
    MutexState *s = S();
    Lock().Lock();
    uint32_t owner = s->owner;
    // If the destroying thread is the owner, ownership ends here whatever recursion says.
    // ownerLock can be unlocked by this thread because it is the one that locked it.
    if (owner == CurrentThreadTid()) {
      s->owner = 0;
      s->ownerLock.Give();
    }
    Lock().Unlock();
    // The owner lock of a mutex another thread still owns is on that
    // thread's robust list: its memory must outlive the thread.
    if (owner && owner != CurrentThreadTid() && !s->ownerLock.HolderDied()) KeepUntilHolderDies(holder_.Keep(), &s->ownerLock);
  }
  const char *TypeName() const override { return "Mutex"; }
  SyncLock &Lock() override { return holder_.lock(); }
  void *StateAddress() const { return holder_.state(); }
  WaitWords &Words() override { return S()->words; }
  // WaitForObjects calls this under the lock before Ready, so that a mutex whose owner died counts
  // as free. true means the state changed and other sleepers should hear of it. The lock word
  // keeps its death mark until the next Take, but with owner now 0 a second call returns false.
  bool Refresh() override {
    MutexState *s = S();
    if (!s->owner || !s->ownerLock.HolderDied()) return false;
    // The owner thread ended without releasing it.
    s->owner = 0;
    s->recursion = 0;
    s->abandoned = 1;
    return true;
  }
  bool Ready(uint32_t tid) override { return S()->owner == 0 || S()->owner == tid; }
  bool Take(uint32_t tid) override {
    MutexState *s = S();
    if (s->owner == tid) {
      s->recursion++;
      return false;
    }
    // After Refresh freed the mutex, the lock word still carries the dead owner's mark, which
    // OwnerLock::Take deals with while locking. This must run on the thread that will own the
    // mutex, as a robust lock is tied to its holder.
    s->ownerLock.Take();
    s->owner = tid;
    s->recursion = 1;
    bool abandoned = s->abandoned;
    s->abandoned = 0;
    return abandoned;
  }
  // Gives the wait a second word to sleep on: a dying thread does not touch seq, but the kernel
  // marks the lock word of a robust mutex it held. nullptr means there is no word to watch, as for
  // a free mutex.
  std::atomic<uint32_t> *DeathWord(uint32_t *expected) override {
    MutexState *s = S();
    if (!s->owner || !s->ownerLock.PrepareSleep(expected)) return nullptr;
    return s->ownerLock.Word();
  }

  bool Release() {
    uint32_t tid = CurrentThreadTid();
    Lock().Lock();
    MutexState *s = S();
    if (s->owner != tid) {
      Lock().Unlock();
      return Fail(ERROR_NOT_OWNER, false);
    }
    bool wake = false;
    // Each successful wait needs its own release: after three waits recursion is 3, two calls just
    // lower it, and the third frees the mutex and wakes the waiters.
    if (--s->recursion == 0) {
      s->owner = 0;
      s->ownerLock.Give();
      wake = MarkChanged(s->words);
    }
    Lock().Unlock();
    if (wake) WakeAll(&S()->words.seq);
    return true;
  }

  // The creating thread takes a new mutex it asked to own.
  void TakeInitial() {
    Lock().Lock();
    Take(CurrentThreadTid());
    Lock().Unlock();
  }

  static void Init(void *state, bool shared) {
    auto *s = new (state) MutexState{};
    s->ownerLock.Init(shared);
  }

 private:
  MutexState *S() const { return holder_.state(); }
  StateHolder<MutexState> holder_;
};

class SemaphoreObject final : public Waitable {
 public:
  template <class... A>
  explicit SemaphoreObject(A &&...args) : holder_(std::forward<A>(args)...) {}
  const char *TypeName() const override { return "Semaphore"; }
  SyncLock &Lock() override { return holder_.lock(); }
  void *StateAddress() const { return holder_.state(); }
  WaitWords &Words() override { return S()->words; }
  bool Ready(uint32_t) override { return S()->count > 0; }
  bool Take(uint32_t) override {
    S()->count--;
    return false;
  }

  bool Release(LONG count, LONG *previous) {
    Lock().Lock();
    SemaphoreState *s = S();
    // Written as a subtraction because adding the two counts could overflow, while maximum - count
    // cannot, both being nonnegative. With maximum 10 and a current count of 8, releasing 3 fails
    // as 3 > 2, and *previous is left unwritten.
    if (count < 0 || count > s->maximum - s->count) {
      Lock().Unlock();
      return Fail(ERROR_TOO_MANY_POSTS, false);
    }
    if (previous) *previous = s->count;
    s->count += count;
    bool wake = count > 0 && MarkChanged(s->words);
    Lock().Unlock();
    if (wake) WakeAll(&S()->words.seq);
    return true;
  }

  static void Init(void *state, LONG initial, LONG maximum) {
    auto *s = new (state) SemaphoreState{};
    s->count = initial;
    s->maximum = maximum;
  }

 private:
  SemaphoreState *S() const { return holder_.state(); }
  StateHolder<SemaphoreState> holder_;
};

DWORD InheritFlag(LPSECURITY_ATTRIBUTES sa) { return sa && sa->bInheritHandle ? HANDLE_FLAG_INHERIT : 0; }

// The object of a Create* call: unnamed, or named and new or existing.
// *error is ERROR_SUCCESS, ERROR_ALREADY_EXISTS or the failure.
template <class Object>
std::shared_ptr<Object> CreateObject(NamedKind kind, LPCWSTR name, const std::function<void(void *, bool shared)> &init,
                                     DWORD *error) {
  // A null and an empty name both mean an unnamed object. init runs before the object is returned,
  // so no other thread can reach the state yet and no lock is needed.
  if (!name || !*name) {
    auto object = std::make_shared<Object>();
    init(object->StateAddress(), false);
    *error = ERROR_SUCCESS;
    return object;
  }
  // The lambda is handed over instead of being run here, because an object that already exists
  // must keep its state. It captures init by reference, so it may not outlive this call.
  NamedRequest request{kind, std::u16string(WideArg(name)), true, [&](void *state) { init(state, true); }};
  *error = NormalizeObjectName(&request.name);
  if (*error != ERROR_SUCCESS) return nullptr;
  std::unique_ptr<NamedObject> named;
  *error = CreateOrOpenNamed(request, &named);
  if (*error != ERROR_SUCCESS && *error != ERROR_ALREADY_EXISTS) return nullptr;
  return std::make_shared<Object>(std::move(named));
}

template <class Object>
HANDLE OpenObject(NamedKind kind, LPCWSTR name, DWORD access, BOOL inherit) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (!*name) return Fail(ERROR_INVALID_HANDLE, nullptr);
  NamedRequest request{kind, std::u16string(WideArg(name)), false, nullptr};
  DWORD error = NormalizeObjectName(&request.name);
  std::unique_ptr<NamedObject> named;
  if (error == ERROR_SUCCESS) error = CreateOrOpenNamed(request, &named);
  // For an open, ERROR_ALREADY_EXISTS is the one good outcome: the name was found.
  if (error != ERROR_ALREADY_EXISTS) return Fail(error, nullptr);
  return InsertHandle(std::make_shared<Object>(std::move(named)), access, inherit ? HANDLE_FLAG_INHERIT : 0);
}

// The handle of a created object, with the last error Create* leaves.
HANDLE CreatedHandle(ObjectRef object, DWORD error, DWORD access, DWORD flags) {
  if (!object) return Fail(error, nullptr);
  HANDLE handle = InsertHandle(std::move(object), access, flags);
  // Set after InsertHandle and on success only, so a caller can find ERROR_ALREADY_EXISTS next to
  // a valid handle, while a failed insert does not have its error overwritten.
  if (handle) SetLastError(error);
  return handle;
}

// An A-form object name for the W form: converted, and null kept null.
class WideName {
 public:
  explicit WideName(LPCSTR name) : text_(WideFromAnsiArg(name)), given_(name != nullptr) {}
  // c_str() is not null even for a null name, so given_ keeps null apart from empty, which
  // OpenObject answers with different errors. The pointer belongs to this object; in the A
  // functions the temporary lives until the W call has returned.
  LPCWSTR get() const { return given_ ? text_.c_str() : nullptr; }

 private:
  std::u16string text_;
  bool given_;
};

// SetEvent, ResetEvent and PulseEvent: the action on the event a handle names.
BOOL ActOnEvent(HANDLE hEvent, void (EventObject::*action)()) {
  auto event = ReferenceHandleAs<EventObject>(hEvent);
  if (!event) return FALSE;
  (event.get()->*action)();
  return TRUE;
}

}  // namespace

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  DWORD error;
  auto object = CreateObject<EventObject>(
      NamedKind::Event, lpName,
      [&](void *state, bool) { EventObject::Init(state, bManualReset != FALSE, bInitialState != FALSE); }, &error);
  return CreatedHandle(object, error, EVENT_ALL_ACCESS, InheritFlag(lpEventAttributes));
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  return CreateEventW(lpEventAttributes, bManualReset, bInitialState, WideName(lpName).get());
}

HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  return OpenObject<EventObject>(NamedKind::Event, lpName, dwDesiredAccess, bInheritHandle);
}

HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  return OpenEventW(dwDesiredAccess, bInheritHandle, WideName(lpName).get());
}

BOOL WINAPI SetEvent(HANDLE hEvent) { return ActOnEvent(hEvent, &EventObject::Set); }

BOOL WINAPI ResetEvent(HANDLE hEvent) { return ActOnEvent(hEvent, &EventObject::Reset); }

BOOL WINAPI PulseEvent(HANDLE hEvent) { return ActOnEvent(hEvent, &EventObject::Pulse); }

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  DWORD error;
  auto object = CreateObject<MutexObject>(
      NamedKind::Mutex, lpName, [](void *state, bool shared) { MutexObject::Init(state, shared); }, &error);
  // An existing mutex is opened without taking ownership.
  if (object && bInitialOwner && error == ERROR_SUCCESS) object->TakeInitial();
  return CreatedHandle(object, error, MUTEX_ALL_ACCESS, InheritFlag(lpMutexAttributes));
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  return CreateMutexW(lpMutexAttributes, bInitialOwner, WideName(lpName).get());
}

HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  return OpenObject<MutexObject>(NamedKind::Mutex, lpName, dwDesiredAccess, bInheritHandle);
}

HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  return OpenMutexW(dwDesiredAccess, bInheritHandle, WideName(lpName).get());
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = ReferenceHandleAs<MutexObject>(hMutex);
  if (!mutex) return FALSE;
  return mutex->Release() ? TRUE : FALSE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                               LPCWSTR lpName) {
  // Checked before the name is looked at, so bad counts fail even if the semaphore exists. This
  // sets up the range 0 <= count <= maximum that Release's subtraction relies on.
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  DWORD error;
  auto object = CreateObject<SemaphoreObject>(
      NamedKind::Semaphore, lpName, [&](void *state, bool) { SemaphoreObject::Init(state, lInitialCount, lMaximumCount); },
      &error);
  return CreatedHandle(object, error, SEMAPHORE_ALL_ACCESS, InheritFlag(lpSemaphoreAttributes));
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                               LPCSTR lpName) {
  return CreateSemaphoreW(lpSemaphoreAttributes, lInitialCount, lMaximumCount, WideName(lpName).get());
}

HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  return OpenObject<SemaphoreObject>(NamedKind::Semaphore, lpName, dwDesiredAccess, bInheritHandle);
}

HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  return OpenSemaphoreW(dwDesiredAccess, bInheritHandle, WideName(lpName).get());
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = ReferenceHandleAs<SemaphoreObject>(hSemaphore);
  if (!semaphore) return FALSE;
  return semaphore->Release(lReleaseCount, lpPreviousCount) ? TRUE : FALSE;
}
