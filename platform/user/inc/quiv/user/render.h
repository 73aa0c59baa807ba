// Window pictures: a window as a user would see it (frame, caption,
// client area and every visible child), painted afresh and written as a
// PNG file.
#pragma once

#include <windows.h>

#include <string>

#include "quiv/kernel/export.h"
#include "quiv/user/queue.h"

namespace quiv::user {

// Paints the window and its visible children now and writes the picture;
// path is a host path. False when the window is not one of this process's
// or the file cannot be written.
QUIV_INTERNAL bool RenderWindow(HWND hwnd, const std::string &path);

// Asks another process to render one of its windows. The picture is
// written under the machine's run/ui-render/ folder, as `name`.png (a
// plain file name: letters, digits, '-', '_', '.'), and that host path is
// returned; empty when the window does not answer within `timeoutMs`.
QUIV_INTERNAL std::string RequestRender(HWND hwnd, const std::string &name, DWORD timeoutMs);

// A render request arriving by WM_COPYDATA from another process: served
// by the window manager, never seen by the window procedure.
QUIV_INTERNAL bool ServeRenderRequest(const SentMessage &sent, LRESULT *result);

}  // namespace quiv::user
