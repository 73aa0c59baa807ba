// A program with a property sheet of two pages (property_sheet_test.rc),
// for the UI script tests: the General page holds an owner's name and a
// duplex check box, the Page page a copy count and a paper size. Every
// PSN_APPLY appends what the pages hold to applied.txt in the current
// folder; the exit code is the sheet's result.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <initializer_list>

#include "../property_sheet_test_ids.h"

namespace {

void Append(const char *line) {
  HANDLE file = CreateFileA("applied.txt", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, DWORD(lstrlenA(line)), &written, nullptr);
  CloseHandle(file);
}

INT_PTR CALLBACK General(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextW(page, IDC_OWNER, u"Никто");
      return TRUE;
    case WM_COMMAND:
      if ((LOWORD(wParam) == IDC_OWNER && HIWORD(wParam) == EN_CHANGE) || LOWORD(wParam) == IDC_DUPLEX)
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR *>(lParam)->code == PSN_APPLY) {
        char owner[64] = {}, line[128];
        GetDlgItemTextA(page, IDC_OWNER, owner, sizeof owner);
        snprintf(line, sizeof line, "general owner=%s duplex=%u ok=%d\n", owner, IsDlgButtonChecked(page, IDC_DUPLEX),
                 int(reinterpret_cast<PSHNOTIFY *>(lParam)->lParam));
        Append(line);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Paper(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const char16_t *size : {u"Letter", u"A4", u"A5"})
        SendDlgItemMessageW(page, IDC_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
      SendDlgItemMessageW(page, IDC_SIZE, CB_SETCURSEL, 0, 0);
      SetDlgItemInt(page, IDC_COPIES, 1, FALSE);
      return TRUE;
    case WM_COMMAND:
      if ((LOWORD(wParam) == IDC_COPIES && HIWORD(wParam) == EN_CHANGE) ||
          (LOWORD(wParam) == IDC_SIZE && HIWORD(wParam) == CBN_SELCHANGE))
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR *>(lParam)->code == PSN_APPLY) {
        char line[128];
        snprintf(line, sizeof line, "paper copies=%u size=%d ok=%d\n", GetDlgItemInt(page, IDC_COPIES, nullptr, FALSE),
                 int(SendDlgItemMessageW(page, IDC_SIZE, CB_GETCURSEL, 0, 0)),
                 int(reinterpret_cast<PSHNOTIFY *>(lParam)->lParam));
        Append(line);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int main() {
  InitCommonControls();
  PROPSHEETPAGEW pages[2] = {};
  for (PROPSHEETPAGEW &page : pages) {
    page.dwSize = sizeof page;
    page.hInstance = GetModuleHandleW(nullptr);
  }
  pages[0].pszTemplate = MAKEINTRESOURCEW(IDD_PAGE_GENERAL);
  pages[0].pfnDlgProc = General;
  pages[1].dwFlags = PSP_USETITLE;
  pages[1].pszTitle = MAKEINTRESOURCEW(IDS_PAPER_TITLE);
  pages[1].pszTemplate = MAKEINTRESOURCEW(IDD_PAGE_PAPER);
  pages[1].pfnDlgProc = Paper;
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE;
  header.hInstance = GetModuleHandleW(nullptr);
  header.pszCaption = u"Принтер";
  header.nPages = 2;
  header.ppsp = pages;
  return int(PropertySheetW(&header));
}
