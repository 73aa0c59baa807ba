// Handles as waits and DuplicateHandle see them.

#include "quiv/kernel/errors.h"
#include "quiv/kernel/processes.h"

namespace quiv {

namespace {

// Files, pipes and devices are always signaled, as on Windows when no
// I/O is pending.
class AlwaysSignaled final : public Waitable {
 public:
  const char *TypeName() const override { return "Signaled"; }
  SyncLock &Lock() override { return ProcessLock(); }
  WaitWords &Words() override { return words_; }
  bool Ready(uint32_t) override { return true; }

 private:
  WaitWords words_{};
};

bool IsCurrentProcess(HANDLE handle) {
  if (handle == CurrentProcessPseudoHandle()) return true;
  ObjectRef object = ReferenceHandle(handle);
  return object && object == std::static_pointer_cast<KernelObject>(CurrentProcessObject());
}

}  // namespace

std::shared_ptr<Waitable> ReferenceWaitable(HANDLE handle) {
  if (handle == CurrentProcessPseudoHandle()) return CurrentProcessObject();
  if (handle == CurrentThreadPseudoHandle()) return CurrentThreadObject();
  ObjectRef object = ReferenceHandle(handle);
  if (!object) return nullptr;
  if (auto waitable = std::dynamic_pointer_cast<Waitable>(object)) return waitable;
  if (std::dynamic_pointer_cast<IoObject>(object)) {
    static auto *signaled = new std::shared_ptr<Waitable>(std::make_shared<AlwaysSignaled>());
    return *signaled;
  }
  // A mapping can be named where a wait is wanted, but not waited on.
  return Fail(std::string_view(object->TypeName()) == "FileMapping" ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE, nullptr);
}

}  // namespace quiv

using namespace quiv;

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions) {
  return Guarded(FALSE, [&] {
    if (!IsCurrentProcess(hSourceProcessHandle)) {
      if (!ReferenceHandle(hSourceProcessHandle) && hSourceProcessHandle != CurrentProcessPseudoHandle()) return FALSE;
      // Handles of other processes cannot be reached from here.
      return Fail(ERROR_NOT_SUPPORTED);
    }
    ObjectRef object;
    DWORD access = 0;
    if (hSourceHandle == CurrentProcessPseudoHandle()) {
      object = CurrentProcessObject();
      access = PROCESS_ALL_ACCESS;
    } else if (hSourceHandle == CurrentThreadPseudoHandle()) {
      object = CurrentThreadObject();
      access = THREAD_ALL_ACCESS;
    } else {
      object = ReferenceHandle(hSourceHandle, &access);
      if (!object) return FALSE;
    }
    BOOL ok = TRUE;
    if (lpTargetHandle) {
      if (!IsCurrentProcess(hTargetProcessHandle)) {
        if (ReferenceHandle(hTargetProcessHandle)) SetLastError(ERROR_NOT_SUPPORTED);
        ok = FALSE;
      } else {
        HANDLE duplicate = InsertHandle(object, dwOptions & DUPLICATE_SAME_ACCESS ? access : dwDesiredAccess,
                                        bInheritHandle ? HANDLE_FLAG_INHERIT : 0);
        ok = duplicate != nullptr;
        *lpTargetHandle = duplicate;
      }
    }
    if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
    return ok;
  });
}
