// The classes the window manager provides to every program.

#include "quiv/user/controls.h"
#include "quiv/user/menus.h"
#include "quiv/user/windows.h"

namespace quiv::user {

// Registers the window manager's own classes on the first call; later calls return at the static
// flag. The flag is set before the first registration, so a call that came back here from within
// RegisterSystemClass would return at once instead of starting over.
void EnsureSystemClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // DLGWINDOWEXTRA reserves the window bytes behind the DWLP_ offsets, which dialog procedures use
  // for their answers and their own pointer.
  RegisterSystemClass(u"#32770", DefDlgProcW, CS_SAVEBITS | CS_DBLCLKS, DLGWINDOWEXTRA, nullptr);
  RegisterSystemClass(u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, nullptr);
  RegisterSystemClass(u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
  RegisterSystemClass(u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
  RegisterSystemClass(u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
  RegisterSystemClass(u"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, nullptr);
  RegisterSystemClass(u"ComboLBox", ComboListProc, CS_SAVEBITS | CS_DBLCLKS, sizeof(LONG_PTR), nullptr);
  RegisterSystemClass(u"#32768", PopupMenuProc, CS_SAVEBITS | CS_DBLCLKS, 0, nullptr);
  RegisterSystemClass(u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, nullptr);
}

}  // namespace quiv::user
