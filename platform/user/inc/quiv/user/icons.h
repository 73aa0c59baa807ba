// Icons, cursors and bitmaps as the window manager's other parts use them.
#pragma once

#include <windows.h>

#include "quiv/kernel/export.h"

namespace quiv::user {

// LoadImageW.
QUIV_INTERNAL HANDLE LoadImageWide(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// An icon's or cursor's size; false for anything else.
QUIV_INTERNAL bool IconSize(HICON icon, SIZE *size);

}  // namespace quiv::user
