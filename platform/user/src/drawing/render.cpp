// Window pictures: RenderWindow paints a window and its visible children
// in their order (frame, background, contents, bottom child first) and
// writes what its surface then shows through GDI's PNG writer.
//
// Another process asks for a picture with WM_COPYDATA under a tag of its
// own. The picture only ever goes to the machine's run/ui-render/ folder,
// under a plain file name: whoever asks chooses the name, never the place.

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "quiv/gdi/png_writer.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/user/drawing.h"
#include "quiv/user/render.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

constexpr ULONG_PTR kRenderTag = 0x51524E44;  // 'QRND'

void PaintTree(HWND hwnd) {
  SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (WindowRef w = FindWindowRef(hwnd)) children = w->children;
  }
  // The list is topmost first: the bottom one paints first.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (IsWindow(*it) && (GetWindowLongW(*it, GWL_STYLE) & WS_VISIBLE)) PaintTree(*it);
}

bool PlainName(const std::string &name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

std::string RenderFolder() {
  std::string run = CurrentMachine().HostPath("run");
  mkdir(run.c_str(), 0777);
  std::string folder = run + "/ui-render";
  mkdir(folder.c_str(), 0777);
  return folder;
}

}  // namespace

bool RenderWindow(HWND hwnd, const std::string &path) {
  WindowRef w = CheckWindow(hwnd);
  if (!w) return false;
  PaintTree(hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  int width = std::max<int>(1, r.right - r.left), height = std::max<int>(1, r.bottom - r.top);
  // The window's part of its top-level window's surface, copied out.
  HDC window = GetWindowDC(hwnd);
  if (!window) return false;
  HDC memory = CreateCompatibleDC(window);
  HBITMAP picture = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  ReleaseDC(hwnd, window);
  DeleteDC(memory);
  bool ok = gdi::WritePng(picture, path.c_str());
  DeleteObject(picture);
  return ok;
}

std::string RequestRender(HWND hwnd, const std::string &name, DWORD timeoutMs) {
  if (!PlainName(name)) return Fail(ERROR_INVALID_PARAMETER, std::string());
  COPYDATASTRUCT request{kRenderTag, DWORD(name.size()), const_cast<char *>(name.data())};
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request), SMTO_ABORTIFHUNG, timeoutMs, &result) ||
      result != 1)
    return {};
  return RenderFolder() + "/" + name + ".png";
}

bool ServeRenderRequest(const SentMessage &sent, LRESULT *result) {
  if (sent.msg != WM_COPYDATA || sent.copyData.dwData != kRenderTag || !sent.remoteTid) return false;
  std::string name(static_cast<const char *>(sent.copyData.lpData), sent.copyData.lpData ? sent.copyData.cbData : 0);
  *result = PlainName(name) && RenderWindow(sent.hwnd, RenderFolder() + "/" + name + ".png") ? 1 : 0;
  return true;
}

}  // namespace quiv::user
