// Accelerator tables: LoadAccelerators from RT_ACCELERATOR resources,
// CreateAcceleratorTable, CopyAcceleratorTable, DestroyAcceleratorTable and
// TranslateAccelerator, which turns a key into WM_COMMAND (or
// WM_SYSCOMMAND for a system-menu command) as the menus would.

#include <map>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/user/menus.h"
#include "quiv/user/resource_reader.h"
#include "quiv/user/windows.h"

using namespace quiv;
using namespace quiv::user;

namespace {

// Accelerator handles lie above the menus' range.
constexpr uintptr_t kFirstAccelHandle = uintptr_t(3) << 24;
// Marks the final entry of a resource table. It lies outside kFlagMask, so it ends the read but is
// not stored.
constexpr BYTE kLastEntry = 0x80;
constexpr BYTE kFlagMask = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

// The map is allocated once and not deleted, so it stays usable while other statics are torn down
// at exit. Hold WmLock() around each use.
std::map<HACCEL, std::vector<ACCEL>> &Tables() {
  static auto *tables = new std::map<HACCEL, std::vector<ACCEL>>;
  return *tables;
}
uintptr_t g_nextAccel = kFirstAccelHandle;

HACCEL NewTable(std::vector<ACCEL> entries) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto handle = reinterpret_cast<HACCEL>(g_nextAccel);
  // Handles step by 4 from 0x3000000: the second table gets 0x3000004. The counter does not go
  // back when a table is destroyed, so a stale handle does not reach a newer table.
  g_nextAccel += 4;
  Tables()[handle] = std::move(entries);
  return handle;
}

// Hands out a copy made under the lock. Translate sends messages while walking its copy, so a
// handler may destroy the table without upsetting the loop.
bool TableOf(HACCEL handle, std::vector<ACCEL> *out) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  auto it = Tables().find(handle);
  if (it == Tables().end()) return Fail(ERROR_INVALID_HANDLE, false);
  *out = it->second;
  return true;
}

// RT_ACCELERATOR: 8-byte entries (flags, key, command, padding), the last
// one marked in its flags.
HACCEL LoadFromModule(HINSTANCE instance, const void *name, bool unicode) {
  const BYTE *data;
  size_t size;
  if (!FindResourceData(instance, name, 9, unicode, &data, &size)) return nullptr;
  ResourceReader r(data, size);
  std::vector<ACCEL> entries;
  for (;;) {
    WORD flags = r.Word();
    WORD key = r.Word();
    WORD command = r.Word();
    r.Word();
    // One check covers the four reads above. A resource that ends before a marked entry gives no
    // table at all, not a shortened one.
    if (!r.ok()) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
    // Flags of 0x8D, for example, are stored as 0x0D (FVIRTKEY, FSHIFT and FCONTROL), and the 0x80
    // then ends the loop below.
    entries.push_back(ACCEL{BYTE(flags & kFlagMask), key, command});
    if (flags & kLastEntry) break;
  }
  return NewTable(std::move(entries));
}

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Does a key message match an entry? Virtual-key entries match
// WM_(SYS)KEYDOWN with exactly their shift, control and alt; character
// entries match WM_(SYS)CHAR, alt given by the message itself.
bool Matches(const ACCEL &a, const MSG &msg) {
  bool alt = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
  if (a.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (msg.wParam != a.key) return false;
    // Each modifier must agree both ways: Ctrl+Shift+S does not match an entry for Ctrl+S. Alt is
    // also read from the key state because Ctrl+Alt with a key arrives as WM_KEYDOWN.
    return Down(VK_SHIFT) == ((a.fVirt & FSHIFT) != 0) && Down(VK_CONTROL) == ((a.fVirt & FCONTROL) != 0) &&
           (alt || Down(VK_MENU)) == ((a.fVirt & FALT) != 0);
  }
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  // The character is compared as it is, so 'a' and 'A' differ. FSHIFT and FCONTROL play no part
  // here.
  return msg.wParam == a.key && alt == ((a.fVirt & FALT) != 0);
}

// Returns 1 once an entry matches, even if its command is disabled, and 0 when the caller should
// go on to translate and dispatch the message.
int Translate(HWND hwnd, HACCEL handle, const MSG *msg) {
  if (!msg || !hwnd) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR)
    return 0;
  std::vector<ACCEL> entries;
  if (!TableOf(handle, &entries)) return 0;
  // Table order matters: the first matching entry ends the search.
  for (const ACCEL &a : entries) {
    if (!Matches(a, *msg)) continue;
    // A command the window's menus show disabled does nothing; the key
    // is taken all the same.
    HMENU menu = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? nullptr : GetMenu(hwnd);
    HMENU system = ExistingSystemMenu(hwnd);
    // The system menu is asked first, so a command found in both menus goes out as WM_SYSCOMMAND.
    if (system && FindItem(system, a.cmd, false)) {
      UINT state = GetMenuState(system, a.cmd, MF_BYCOMMAND);
      if (!(state & (MF_GRAYED | MF_DISABLED))) SendMessageW(hwnd, WM_SYSCOMMAND, a.cmd, 0);
      return 1;
    }
    if (menu && FindItem(menu, a.cmd, false)) {
      // The owner may enable or grey items in answer to WM_INITMENU, so the state must be read
      // after it.
      SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      UINT state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
      if (state & (MF_GRAYED | MF_DISABLED)) return 1;
    }
    // Also reached when neither menu holds the command, so accelerators work in a window without a
    // menu. The 1 in the high word tells the owner that an accelerator sent it.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

int Copy(HACCEL handle, LPACCEL out, int count) {
  std::vector<ACCEL> entries;
  if (!TableOf(handle, &entries)) return 0;
  // A null buffer asks for the table's size, whatever the count. With a buffer, a table of 5 and a
  // count of 3 copy 3 entries.
  if (!out) return int(entries.size());
  int n = std::min<int>(count, int(entries.size()));
  for (int i = 0; i < n; ++i) out[i] = entries[size_t(i)];
  return n;
}

HACCEL Create(LPACCEL entries, int count) {
  if (!entries || count <= 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  std::vector<ACCEL> table(entries, entries + count);
  // Only the copy is masked; the caller's array stays as it was.
  for (ACCEL &a : table) a.fVirt &= kFlagMask;
  return NewTable(std::move(table));
}

}  // namespace

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) { return LoadFromModule(instance, name, true); }
HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) { return LoadFromModule(instance, name, false); }
// ACCEL holds no strings, so the W and A forms share one implementation.
HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) { return Create(entries, count); }
HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) { return Create(entries, count); }
int WINAPI CopyAcceleratorTableW(HACCEL handle, LPACCEL out, int count) { return Copy(handle, out, count); }
int WINAPI CopyAcceleratorTableA(HACCEL handle, LPACCEL out, int count) { return Copy(handle, out, count); }

BOOL WINAPI DestroyAcceleratorTable(HACCEL handle) {
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return Tables().erase(handle) ? TRUE : FALSE;
}

int WINAPI TranslateAcceleratorW(HWND hwnd, HACCEL handle, LPMSG msg) { return Translate(hwnd, handle, msg); }
int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL handle, LPMSG msg) { return Translate(hwnd, handle, msg); }
