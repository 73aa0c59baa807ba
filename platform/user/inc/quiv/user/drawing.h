// What the window manager's drawing shares between DrawText, the edges,
// the frame controls, the controls' looks and the non-client area.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "quiv/kernel/export.h"

namespace quiv::user {

// DrawTextEx on wide text; `modified` (if given) receives the text an
// ellipsis shortened, for DT_MODIFYSTRING.
QUIV_INTERNAL int DrawTextWide(HDC dc, std::u16string_view text, RECT *rect, UINT flags, DRAWTEXTPARAMS *params,
                               std::u16string *modified);

// A rectangle filled with a system colour.
QUIV_INTERNAL void FillSysColor(HDC dc, const RECT &rect, int colorIndex);

}  // namespace quiv::user
