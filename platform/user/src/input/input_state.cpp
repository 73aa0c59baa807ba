// Input state: mouse capture, the cursor and its position, and the key
// states, which change only through the messages scripts and tests feed in.

#include <cstring>

#include "quiv/kernel/errors.h"
#include "quiv/user/drawing.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

using namespace quiv;
using namespace quiv::user;

namespace {

// Capture, focus and the active window are kept in the queue that CurrentQueue() returns, while
// the cursor and key data are globals here, guarded by g_inputLock. NoteInput turns key and button
// messages into bits of g_keys, which the key state functions read back. Changes of capture are
// told to the old holder through CallWindow, without g_inputLock held. ForgetWindow clears what is
// kept about a window, here and in other modules.
std::mutex g_inputLock;
POINT g_cursorPos{512, 384};
HCURSOR g_cursor = nullptr;
int g_cursorCount = 0;
BYTE g_keys[256];  // bit 7 down, bit 0 toggled

}  // namespace

namespace quiv::user {

// Keeps the key and button states in step with input messages as they are
// delivered (the scripts' clicks and key presses).
QUIV_INTERNAL void NoteInput(UINT msg, WPARAM wParam);

void NoteInput(UINT msg, WPARAM wParam) {
  std::lock_guard<std::mutex> hold(g_inputLock);
  auto press = [](int vk, bool down) {
    // The toggle bit flips only when the key goes from up to down, so a repeated key-down changes
    // nothing. From 0x00 a press gives 0x81, its release 0x01, and the next press 0x80.
    if (down && !(g_keys[vk] & 0x80)) g_keys[vk] ^= 1;
    g_keys[vk] = BYTE(down ? (g_keys[vk] | 0x80) : (g_keys[vk] & ~0x80));
  };
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The mask keeps the index inside the 256 entries of g_keys.
      press(int(wParam & 0xFF), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      press(int(wParam & 0xFF), false);
      break;
    case WM_LBUTTONDOWN:
      press(VK_LBUTTON, true);
      break;
    case WM_LBUTTONUP:
      press(VK_LBUTTON, false);
      break;
    case WM_RBUTTONDOWN:
      press(VK_RBUTTON, true);
      break;
    case WM_RBUTTONUP:
      press(VK_RBUTTON, false);
      break;
    default:
      break;
  }
}

QUIV_INTERNAL void ForgetPaint(HWND hwnd);
QUIV_INTERNAL void ForgetWindowMenus(HWND hwnd);

// Works on the calling thread's caret and on CurrentQueue(), so it has to run on the thread that
// owns the window. Capture is dropped here without a WM_CAPTURECHANGED.
void ForgetWindow(HWND hwnd) {
  KillWindowTimers(hwnd);
  ForgetPaint(hwnd);
  ForgetWindowMenus(hwnd);
  ForgetScrollBars(hwnd);
  ForgetNonClient(hwnd);
  ForgetCaret(hwnd);
  ThreadQueue &queue = CurrentQueue();
  if (queue.capture == hwnd) queue.capture = nullptr;
  if (queue.focus == hwnd) queue.focus = nullptr;
  if (queue.active == hwnd) queue.active = nullptr;
}

}  // namespace quiv::user

HWND WINAPI SetCapture(HWND hwnd) {
  ThreadQueue &queue = CurrentQueue();
  HWND old = queue.capture;
  if (hwnd && !CheckWindow(hwnd)) return nullptr;
  // Stored before the old holder is told, so its handler already sees the new capture. A null hwnd
  // clears the capture.
  queue.capture = hwnd;
  if (old && old != hwnd && IsWindow(old))
    CallWindow(old, 0x0215 /* WM_CAPTURECHANGED */, 0, reinterpret_cast<LPARAM>(hwnd), true);
  return old;
}

HWND WINAPI GetCapture(void) { return CurrentQueue().capture; }

BOOL WINAPI ReleaseCapture(void) {
  ThreadQueue &queue = CurrentQueue();
  HWND old = queue.capture;
  queue.capture = nullptr;
  if (old && IsWindow(old)) CallWindow(old, 0x0215 /* WM_CAPTURECHANGED */, 0, 0, true);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> hold(g_inputLock);
  *point = g_cursorPos;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> hold(g_inputLock);
  // Clamped to a 1024 by 768 screen: (5000, -3) becomes (1023, 0).
  g_cursorPos = POINT{std::max(0, std::min(x, 1023)), std::max(0, std::min(y, 767))};
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> hold(g_inputLock);
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  return old;
}

HCURSOR WINAPI GetCursor(void) {
  std::lock_guard<std::mutex> hold(g_inputLock);
  return g_cursor;
}

int WINAPI ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> hold(g_inputLock);
  // Returns the count after the change, so a first call that hides gives -1.
  return show ? ++g_cursorCount : --g_cursorCount;
}

SHORT WINAPI GetKeyState(int vk) {
  std::lock_guard<std::mutex> hold(g_inputLock);
  if (vk < 0 || vk > 255) return 0;
  BYTE state = g_keys[vk];
  // Shift, Control and Alt also count as down when just their left or right key was noted.
  if (vk == VK_SHIFT) state = BYTE(g_keys[VK_SHIFT] | g_keys[VK_LSHIFT] | g_keys[VK_RSHIFT]);
  if (vk == VK_CONTROL) state = BYTE(g_keys[VK_CONTROL] | g_keys[VK_LCONTROL] | g_keys[VK_RCONTROL]);
  if (vk == VK_MENU) state = BYTE(g_keys[VK_MENU] | g_keys[VK_LMENU] | g_keys[VK_RMENU]);
  // A key that is down and toggled gives 0xFF81, which is negative as a SHORT; one that is up and
  // toggled gives 1.
  return SHORT(((state & 0x80) ? 0xFF80 : 0) | (state & 1));
}

SHORT WINAPI GetAsyncKeyState(int vk) { return SHORT(GetKeyState(vk) & 0x8000); }

BOOL WINAPI GetKeyboardState(PBYTE state) {
  if (!state) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> hold(g_inputLock);
  // Copies the raw 256 bytes, so the caller's buffer must hold that many. Left and right keys are
  // not merged as in GetKeyState.
  memcpy(state, g_keys, sizeof g_keys);
  return TRUE;
}

HKL WINAPI GetKeyboardLayout(DWORD) {
  // The layout of the user's locale: language in both words.
  LANGID lang = LANGID(GetUserDefaultLangID());
  return reinterpret_cast<HKL>(uintptr_t(MAKELONG(lang, lang)));
}
