// InitCommonControls(Ex): comctl32's window classes, registered once per
// process, and the WM_NOTIFY every control sends its parent.

#include <mutex>

#include "quiv/user/comctl.h"

namespace quiv::user {

namespace {

HINSTANCE ThisModule() {
  static HINSTANCE module = GetModuleHandleW(u"comctl32.dll");
  return module;
}

}  // namespace

void RegisterCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    HINSTANCE module = ThisModule();
    RegisterTabControl(module);
    RegisterProgressBar(module);
    RegisterTrackbar(module);
    RegisterUpDown(module);
    RegisterToolTips(module);
    RegisterTreeView(module);
    RegisterStatusBar(module);
    RegisterToolbar(module);
  });
}

void RegisterControlClass(HINSTANCE module, LPCWSTR className, WNDPROC proc, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_GLOBALCLASS | style;
  wc.lpfnWndProc = proc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
}

LRESULT SendNotify(HWND control, UINT code, NMHDR *hdr) {
  hdr->hwndFrom = control;
  hdr->idFrom = UINT_PTR(GetDlgCtrlID(control));
  hdr->code = code;
  HWND parent = GetParent(control);
  return parent ? SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

}  // namespace quiv::user

using namespace quiv::user;

void WINAPI InitCommonControls(void) { RegisterCommonControls(); }

// Every class is there whatever the flags ask for, as with the DLL of
// Windows 2000; only a record of the wrong size is refused.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce) {
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  RegisterCommonControls();
  return TRUE;
}
