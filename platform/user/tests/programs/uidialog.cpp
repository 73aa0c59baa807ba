// The test dialog (dialogs_test.rc) shown by a program of its own, for the
// window picture tests:
//   uidialog READY   shows the dialog filled in as a user would have left
//                    it, sets named event READY and runs until the
//                    dialog is closed.

#include <windows.h>

#include <initializer_list>

#include "../dialogs_test_ids.h"

namespace {

INT_PTR CALLBACK Filled(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      for (const char16_t *paper : {u"A4", u"Letter", u"A5"})
        SendDlgItemMessageW(dialog, IDC_PAPER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
      SendDlgItemMessageW(dialog, IDC_PAPER, CB_SETCURSEL, 0, 0);
      for (const char16_t *tray : {u"Верхний", u"Нижний", u"Ручная подача"})
        SendDlgItemMessageW(dialog, IDC_TRAYS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tray));
      SendDlgItemMessageW(dialog, IDC_TRAYS, LB_SETCURSEL, 1, 0);
      SetDlgItemTextW(dialog, IDC_NAME, u"Пётр");
      SetDlgItemInt(dialog, IDC_COUNT, 2, FALSE);
      SetDlgItemTextW(dialog, IDC_SECRET, u"hush");
      CheckDlgButton(dialog, IDC_COLOR, BST_CHECKED);
      CheckRadioButton(dialog, IDC_DRAFT, IDC_NORMAL, IDC_NORMAL);
      SCROLLINFO zoom{sizeof zoom, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 40, 0};
      SetScrollInfo(GetDlgItem(dialog, IDC_ZOOM), SB_CTL, &zoom, FALSE);
      SetFocus(GetDlgItem(dialog, IDC_NAME));
      SendDlgItemMessageW(dialog, IDC_NAME, EM_SETSEL, 0, -1);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, Filled, 0);
  if (!dialog) return 3;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (ready) SetEvent(ready);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(dialog, &msg)) DispatchMessageW(&msg);
  }
  return 0;
}
