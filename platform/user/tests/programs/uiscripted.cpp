// A program with the test dialog, for the UI script tests:
//   uiscripted   runs the dialog with every control kind modally; on OK
//                it asks "Сохранить?" (yes/no) in a message box and offers
//                a popup menu of two paper sizes. Its exit code is the
//                dialog's result * 100 + the message box's answer * 10 +
//                the menu's choice (0, 1 or 2); what the controls held
//                goes to the journal as the dialog is hidden.

#include <windows.h>

#include <initializer_list>

#include "../dialogs_test_ids.h"

namespace {

int g_answer = 0;
int g_choice = 0;

INT_PTR CALLBACK Everything(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const char *paper : {"Letter", "A4", "Legal"})
        SendDlgItemMessageA(dialog, IDC_PAPER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
      for (const char *tray : {"Top", "Bottom"})
        SendDlgItemMessageA(dialog, IDC_TRAYS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tray));
      CheckRadioButton(dialog, IDC_DRAFT, IDC_NORMAL, IDC_DRAFT);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        g_answer = MessageBoxW(dialog, u"Сохранить?", u"Настройки", MB_YESNO | MB_ICONQUESTION);
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, u"&A4");
        AppendMenuW(menu, MF_STRING, 2, u"&Letter");
        g_choice = int(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, dialog, nullptr));
        DestroyMenu(menu);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int main() {
  INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, Everything, 0);
  return int(result) * 100 + g_answer * 10 + g_choice;
}
