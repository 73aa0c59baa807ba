// Property sheets: pages made from PROPSHEETPAGE records (CreatePropertySheetPage,
// or the header's array), the sheet as a dialog of its own with the tab
// control, the pages' dialogs and the OK, Cancel, Apply and Help buttons;
// PropertySheet runs it modally or returns it (PSH_MODELESS).
//
// The notifications follow what the oracle records: a page's dialog is made
// when it first becomes current; changing pages sends PSN_KILLACTIVE to the
// old one (a TRUE answer keeps it) and PSN_SETACTIVE to the new one; Apply
// and OK send PSN_KILLACTIVE to the current page and PSN_APPLY (lParam TRUE
// for OK) to every page made, in order; Apply then activates the current
// page again. Cancel asks the current page (PSN_QUERYCANCEL) and sends
// PSN_RESET to every page made. What happens goes to the UI journal.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "quiv/user/comctl.h"
#include "quiv/user/dialogs.h"
#include "quiv/user/journal.h"
#include "quiv/user/resource_reader.h"
#include "quiv/user/windows.h"

// A page as CreatePropertySheetPage makes it: the caller's record copied
// whole (extra bytes after the documented fields included, as pages rely
// on) and its dialog once made.
struct _PSP {
  // Stays in place for the life of the page, because the page's dialog gets a pointer to these
  // bytes as its WM_INITDIALOG parameter.
  std::vector<BYTE> record;
  bool unicode = true;
  // The text of the tab, also what a start page given by name is compared with.
  std::u16string title;
  std::vector<BYTE> dialogTemplate;  // the page's template as a child dialog
  // Stays -1 for a template given by name or in memory, so such a page cannot be found through
  // PSM_SETCURSELID by a resource id.
  int templateId = -1;
  SIZE units{};  // the template's size in dialog units
  // Null until the page is first made current. Throughout the sheet a null here means the page was
  // not opened, and it gets no notifications.
  HWND hwnd = nullptr;
  bool changed = false;

  // Reads narrow records through the wide type too, since the two layouts differ just in what the
  // text pointers point to. The reference points into the vector, so the record must not be
  // resized while one is held.
  PROPSHEETPAGEW &Wide() { return *reinterpret_cast<PROPSHEETPAGEW *>(record.data()); }
  DWORD Flags() { return Wide().dwFlags; }
};

namespace quiv::user {

namespace {

constexpr int kTabId = 0x3020;
constexpr int kApplyId = 0x3021;

// The system's texts of the sheet.
constexpr char16_t kOkText[] = u"OK";
constexpr char16_t kCancelText[] = u"Отмена";
constexpr char16_t kApplyText[] = u"&Применить";
constexpr char16_t kHelpText[] = u"Справка";
constexpr char16_t kCloseText[] = u"Закрыть";
constexpr char16_t kPropertiesFor[] = u"Свойства: ";

// ---- Templates ----

void Put16(std::vector<BYTE> &out, WORD v) {
  // Low byte first, as templates store their words: 0x1234 is written as 34 12. Put32 writes its
  // low word first for the same reason.
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}
void Put32(std::vector<BYTE> &out, DWORD v) {
  Put16(out, WORD(v));
  Put16(out, WORD(v >> 16));
}
// The closing zero is written for an empty text too, where it marks the field as absent.
void PutText(std::vector<BYTE> &out, const std::u16string &text) {
  for (char16_t c : text) Put16(out, c);
  Put16(out, 0);
}
void PutName(std::vector<BYTE> &out, const NameOrOrdinal &name) {
  // The word 0xFFFF announces a number in place of a text; an ordinal of 0 means that the name is
  // used.
  if (name.ordinal) {
    Put16(out, 0xFFFF);
    Put16(out, name.ordinal);
  } else {
    PutText(out, name.name);
  }
}
void Align4(std::vector<BYTE> &out) {
  while (out.size() % 4) out.push_back(0);
}

// A template written as DLGTEMPLATEEX.
std::vector<BYTE> WriteTemplate(const DialogTemplate &t) {
  std::vector<BYTE> out;
  // Version 1 followed by 0xFFFF is how a reader tells an extended template from the older form,
  // whose first field is the style.
  Put16(out, 1);
  Put16(out, 0xFFFF);
  Put32(out, t.helpId);
  Put32(out, t.exStyle);
  Put32(out, t.style);
  Put16(out, WORD(t.items.size()));
  for (short v : {t.x, t.y, t.cx, t.cy}) Put16(out, WORD(v));
  PutName(out, t.menu);
  PutName(out, t.className);
  PutText(out, t.caption);
  // The font fields exist just when DS_SETFONT is set. Writing them without the bit, or leaving
  // them out with it, would shift everything a reader finds after the caption.
  if (t.style & DS_SETFONT) {
    Put16(out, t.pointSize);
    Put16(out, t.weight);
    out.push_back(t.italic ? 1 : 0);
    out.push_back(DEFAULT_CHARSET);
    PutText(out, t.faceName);
  }
  for (const DialogItem &item : t.items) {
    // Each item has to begin on a 4 byte boundary counted from the start of the template, and the
    // texts before it can end anywhere.
    Align4(out);
    Put32(out, item.helpId);
    Put32(out, item.exStyle);
    Put32(out, item.style);
    for (short v : {item.x, item.y, item.cx, item.cy}) Put16(out, WORD(v));
    Put32(out, item.id);
    PutName(out, item.className);
    PutName(out, item.title);
    // The size of the creation data in bytes comes before the data itself, and is 0 when an item
    // has none.
    Put16(out, WORD(item.creationData.size()));
    out.insert(out.end(), item.creationData.begin(), item.creationData.end());
  }
  return out;
}

// The page's template made a child of the sheet, as Windows makes it.
bool PrepareTemplate(HPROPSHEETPAGE page) {
  PROPSHEETPAGEW &psp = page->Wide();
  const BYTE *data = nullptr;
  size_t size = 0;
  if (psp.dwFlags & PSP_DLGINDIRECT) {
    if (!psp.pResource) return false;
    data = reinterpret_cast<const BYTE *>(psp.pResource);
    size = 1 << 20;  // an in-memory template carries no size
  } else {
    if (!psp.pszTemplate) return false;
    // A numeric template name is remembered, since PSM_SETCURSELID names pages by it.
    if (IS_INTRESOURCE(psp.pszTemplate)) page->templateId = int(reinterpret_cast<uintptr_t>(psp.pszTemplate));
    if (!FindResourceData(psp.hInstance, psp.pszTemplate, 5, page->unicode, &data, &size)) return false;
  }
  std::optional<DialogTemplate> parsed = ParseDialogTemplate(data, size);
  if (!parsed) return false;
  // A page must not bring a frame of its own or start out visible or disabled. Without WS_VISIBLE
  // it stays hidden after creation until Activate has placed it and told it that it is active.
  parsed->style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | DS_MODALFRAME | WS_DISABLED | DS_CENTER);
  // As a child marked DS_CONTROL and WS_EX_CONTROLPARENT, the page lets the Tab key move between
  // its controls and the buttons of the sheet.
  parsed->style |= WS_CHILD | WS_TABSTOP | DS_3DLOOK | DS_CONTROL;
  parsed->exStyle |= WS_EX_CONTROLPARENT;
  // The template's own position is of no use, because MakePage moves the dialog to the sheet's
  // display area.
  parsed->x = parsed->y = 0;
  // Kept so that Layout can size the sheet for pages whose dialogs do not exist yet.
  page->units = SIZE{parsed->cx, parsed->cy};
  page->dialogTemplate = WriteTemplate(*parsed);
  return true;
}

// The sheet's own template: an empty dialog the pages and buttons go into.
std::vector<BYTE> SheetTemplate(DWORD style) {
  // No items are listed: InitSheet creates the tab control and buttons, and Layout gives the
  // window its size. The font matters all the same, since it fixes how dialog units turn into
  // pixels.
  DialogTemplate t;
  t.style = style;
  t.exStyle = WS_EX_CONTROLPARENT;
  t.pointSize = 8;
  t.faceName = u"MS Sans Serif";
  return WriteTemplate(t);
}

// ---- The sheet ----

struct Sheet {
  DWORD flags = 0;
  bool unicode = true;
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  HINSTANCE instance = nullptr;
  std::u16string caption;
  // The sheet owns these pages and destroys them when one is removed or when the sheet itself
  // goes. Their order is that of the tabs, so one index serves for both.
  std::vector<HPROPSHEETPAGE> pages;
  // An index into pages, or -1 while no page is current.
  int current = -1;
  // Used when startTitle is empty or matches no page.
  int start = 0;
  std::u16string startTitle;
  PFNPROPSHEETCALLBACK callback = nullptr;
  INT_PTR result = 0;   // what a modal sheet returns
  INT_PTR restart = 0;  // ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM, in its place once saved
  // Set by End. From then on PSM_GETCURRENTPAGEHWND answers null, which tells the owner of a
  // modeless sheet to destroy it.
  bool ended = false;
  RECT display{};  // where the pages go, in the sheet's client area
};

// Null before WM_INITDIALOG has stored the pointer and again after WM_NCDESTROY has cleared it;
// SheetProc leaves messages in those times to the default handling.
Sheet *SheetOf(HWND hwnd) { return reinterpret_cast<Sheet *>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

// The sheets alive: each goes with its window, or with PropertySheet when
// no window was made for it.
std::mutex g_sheetsLock;
std::set<Sheet *> g_sheets;

// Being in the set decides who frees the sheet. A modal sheet is forgotten at WM_NCDESTROY and
// again after the dialog returns; the second call compares just the pointer's value, finds nothing
// and leaves.
void Forget(Sheet *sheet) {
  {
    std::lock_guard<std::mutex> hold(g_sheetsLock);
    if (!g_sheets.erase(sheet)) return;
  }
  // Done after the lock is released, because destroying pages runs window procedures and page
  // callbacks, which may open or close another sheet.
  for (HPROPSHEETPAGE page : sheet->pages) DestroyPropertySheetPage(page);
  delete sheet;
}

int IndexOf(Sheet &sheet, HPROPSHEETPAGE page) {
  auto it = std::find(sheet.pages.begin(), sheet.pages.end(), page);
  return it == sheet.pages.end() ? -1 : int(it - sheet.pages.begin());
}

UINT CallPageCallback(HPROPSHEETPAGE page, UINT what) {
  PROPSHEETPAGEW &psp = page->Wide();
  // A page without a callback counts as having agreed, so 1 is returned. For PSPCB_CREATE an
  // answer of 0 stops the page from being made.
  if (!(psp.dwFlags & PSP_USECALLBACK) || !psp.pfnCallback) return 1;
  // The callback takes the record of its own character set; the layouts
  // are the same but for the text pointers.
  return psp.pfnCallback(nullptr, what, &psp);
}

// A notification to a page; what it answers in DWLP_MSGRESULT.
LRESULT NotifyPage(Sheet &sheet, HPROPSHEETPAGE page, UINT code, LPARAM lParam) {
  // A page without a dialog answers 0, which the callers take as no objection.
  if (!page || !page->hwnd) return 0;
  PSHNOTIFY notify{};
  notify.hdr.hwndFrom = sheet.hwnd;
  notify.hdr.idFrom = 0;
  notify.hdr.code = code;
  notify.lParam = lParam;
  // The dialog manager returns what the page stored in DWLP_MSGRESULT, so the value here is the
  // page's answer and not the TRUE its procedure returns.
  return SendMessageW(page->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// Gives null when there is no current page, as in an empty sheet or while RemovePage is choosing
// the next one.
HPROPSHEETPAGE Current(Sheet &sheet) {
  return sheet.current >= 0 && sheet.current < int(sheet.pages.size()) ? sheet.pages[sheet.current] : nullptr;
}

void JournalSheet(Sheet &sheet, const char *what, HPROPSHEETPAGE page) {
  JsonLine line;
  char handle[16];
  snprintf(handle, sizeof handle, "0x%x", unsigned(reinterpret_cast<uintptr_t>(sheet.hwnd)));
  line.Add("event", "property_sheet").Add("what", what).Add("sheet", handle);
  if (page) {
    line.Add("title", page->title);
    if (page->templateId >= 0) line.Add("template", (long long)page->templateId);
    if (page->hwnd) line.AddRaw("page", DescribeWindow(page->hwnd).Text());
  }
  if (std::string_view(what) == "end") line.Add("result", (long long)sheet.result);
  // What Apply and OK take: every page made, as it stands.
  if (std::string_view(what) == "apply" || std::string_view(what) == "ok") {
    std::string pages = "[";
    for (HPROPSHEETPAGE made : sheet.pages) {
      if (!made->hwnd) continue;
      // A length above 1 means that something follows the opening bracket, so the first entry gets
      // no comma before it.
      if (pages.size() > 1) pages += ',';
      pages += DescribeWindow(made->hwnd).Text();
    }
    line.AddRaw("pages", pages + "]");
  }
  WriteJournal(std::move(line));
}

void UpdateButtons(Sheet &sheet) {
  bool changed = false;
  // Apply is enabled as long as at least one page reports a change, while Help follows the current
  // page alone. Both buttons exist even when hidden, so the lookups by id work for any sheet.
  for (HPROPSHEETPAGE page : sheet.pages) changed = changed || page->changed;
  EnableWindow(GetDlgItem(sheet.hwnd, kApplyId), changed);
  HPROPSHEETPAGE page = Current(sheet);
  EnableWindow(GetDlgItem(sheet.hwnd, IDHELP), page && (page->Flags() & PSP_HASHELP));
}

// Does nothing for a page already made, so Activate can call it each time. A refusal by the
// callback or a failed creation leaves the handle null, and a later try starts afresh.
bool MakePage(Sheet &sheet, HPROPSHEETPAGE page) {
  if (page->hwnd) return true;
  if (!CallPageCallback(page, PSPCB_CREATE)) return false;
  PROPSHEETPAGEW &psp = page->Wide();
  auto tmpl = reinterpret_cast<LPCDLGTEMPLATEW>(page->dialogTemplate.data());
  // The page's dialog receives the sheet's copy of its record, including any extra bytes the
  // program put after the known fields.
  LPARAM param = reinterpret_cast<LPARAM>(page->record.data());
  page->hwnd = page->unicode ? CreateDialogIndirectParamW(psp.hInstance, tmpl, sheet.hwnd, psp.pfnDlgProc, param)
                             : CreateDialogIndirectParamA(psp.hInstance, tmpl, sheet.hwnd, psp.pfnDlgProc, param);
  if (!page->hwnd) return false;
  const RECT &d = sheet.display;
  SetWindowPos(page->hwnd, HWND_TOP, d.left, d.top, d.right - d.left, d.bottom - d.top, SWP_NOACTIVATE);
  return true;
}

// Makes page `index` current; `leave` asks the current page first.
bool Activate(Sheet &sheet, int index, bool leave) {
  if (index < 0 || index >= int(sheet.pages.size())) return false;
  HPROPSHEETPAGE old = Current(sheet);
  HPROPSHEETPAGE page = sheet.pages[index];
  // A nonzero answer keeps the old page. Callers pass false when the question was already asked,
  // as at TCN_SELCHANGING, or when there is no page to ask.
  if (leave && old && NotifyPage(sheet, old, PSN_KILLACTIVE, 0)) return false;
  // The new page is made before anything of the old one changes, so a failure here leaves the old
  // page current and on screen.
  if (!MakePage(sheet, page)) return false;
  // Sent while the new page is still hidden, so it can fill its controls before it is seen.
  NotifyPage(sheet, page, PSN_SETACTIVE, 0);
  sheet.current = index;
  if (old && old != page && old->hwnd) ShowWindow(old->hwnd, SW_HIDE);
  ShowWindow(page->hwnd, SW_SHOWNA);
  SendMessageW(sheet.tab, TCM_SETCURSEL, WPARAM(index), 0);
  UpdateButtons(sheet);
  JournalSheet(sheet, "page", page);
  return true;
}

// Apply or OK: false when a page keeps the sheet open.
bool ApplyPages(Sheet &sheet, bool ok) {
  HPROPSHEETPAGE current = Current(sheet);
  // The current page may object first, before any page is told to save.
  if (current && NotifyPage(sheet, current, PSN_KILLACTIVE, 0)) return false;
  for (size_t i = 0; i < sheet.pages.size(); ++i) {
    HPROPSHEETPAGE page = sheet.pages[i];
    // A page that was not opened has nothing the user could have changed, so it is skipped.
    if (!page->hwnd) continue;
    LRESULT answer = NotifyPage(sheet, page, PSN_APPLY, ok);
    // PSNRET_INVALID brings the objecting page to the front, and PSNRET_INVALID_NOCHANGEPAGE
    // leaves the view as it is. Either ends the round, and pages earlier in the order have by then
    // handled their PSN_APPLY.
    if (answer == PSNRET_INVALID) {
      if (int(i) != sheet.current) Activate(sheet, int(i), false);
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  // The marks are cleared once no page has objected, so a failed attempt leaves Apply enabled.
  for (HPROPSHEETPAGE page : sheet.pages) page->changed = false;
  // Records that something was saved. A later Cancel does not take it back, so Apply followed by
  // Cancel still makes a modal sheet return 1.
  if (sheet.result == 0) sheet.result = 1;
  JournalSheet(sheet, ok ? "ok" : "apply", nullptr);
  return true;
}

void End(Sheet &sheet) {
  sheet.ended = true;
  // A restart request counts just when something was saved: with a result of 1 it takes its place,
  // while a sheet cancelled before any Apply returns 0.
  if (sheet.result > 0 && sheet.restart) sheet.result = sheet.restart;
  JournalSheet(sheet, "end", nullptr);
  // EndDialog closes a modal sheet. The window of a modeless one stays until its owner destroys
  // it, having seen the null answer to PSM_GETCURRENTPAGEHWND.
  if (!(sheet.flags & PSH_MODELESS)) EndDialog(sheet.hwnd, sheet.result);
}

void Cancel(Sheet &sheet) {
  HPROPSHEETPAGE current = Current(sheet);
  // A nonzero answer to the query keeps the sheet open, and no page has been reset by then.
  if (current && NotifyPage(sheet, current, PSN_QUERYCANCEL, 0)) return;
  for (HPROPSHEETPAGE page : sheet.pages)
    if (page->hwnd) NotifyPage(sheet, page, PSN_RESET, 0);
  End(sheet);
}

// Serves both real clicks and PSM_PRESSBUTTON, so the two behave alike.
void PressButton(Sheet &sheet, int id) {
  switch (id) {
    case IDOK:
      if (ApplyPages(sheet, true)) End(sheet);
      break;
    case IDCANCEL:
      // The check matters for PSM_PRESSBUTTON, which arrives here whatever state the button is in.
      // After PSM_CANCELTOCLOSE has disabled Cancel, the request is ignored.
      if (IsWindowEnabled(GetDlgItem(sheet.hwnd, IDCANCEL))) Cancel(sheet);
      break;
    case kApplyId:
      if (ApplyPages(sheet, false)) {
        UpdateButtons(sheet);
        // ApplyPages told the current page that it was losing activation. The page stays open, so
        // it is activated again.
        if (HPROPSHEETPAGE page = Current(sheet)) NotifyPage(sheet, page, PSN_SETACTIVE, 0);
      }
      break;
    case IDHELP:
      NotifyPage(sheet, Current(sheet), PSN_HELP, 0);
      break;
    default:
      break;
  }
}

void SetTitle(Sheet &sheet, DWORD style, const void *text, bool unicode) {
  std::u16string title;
  // A pointer that is really a small number names a string resource of the sheet's instance. The
  // text is cut at 255 characters, and a missing resource gives an empty title.
  if (text && IS_INTRESOURCE(text)) {
    WCHAR buffer[256] = {};
    LoadStringW(sheet.instance, UINT(reinterpret_cast<uintptr_t>(text)), buffer, 256);
    title = buffer;
  } else {
    title = TextArg(text, unicode);
  }
  if (style & PSH_PROPTITLE) title = kPropertiesFor + title;
  SetWindowTextW(sheet.hwnd, reinterpret_cast<LPCWSTR>(title.c_str()));
}

HWND AddButton(Sheet &sheet, int id, const char16_t *text, DWORD style, HFONT font) {
  // Created without a size because Layout places the buttons afterwards. For a child window the
  // menu argument carries the control id that GetDlgItem looks up.
  HWND button = CreateWindowExW(0, u"Button", text, WS_CHILD | WS_TABSTOP | style, 0, 0, 0, 0, sheet.hwnd,
                                reinterpret_cast<HMENU>(uintptr_t(id)), sheet.instance, nullptr);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return button;
}

void InsertTab(Sheet &sheet, int index, HPROPSHEETPAGE page) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(page->title.c_str()));
  SendMessageW(sheet.tab, TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

// The tab control, pages and buttons placed for the largest page; the
// sheet sized round them.
void Layout(Sheet &sheet) {
  RECT pageUnits{0, 0, 0, 0};
  // Width and height are taken separately: pages of 200 by 100 and 150 by 140 units call for an
  // area of 200 by 140.
  for (HPROPSHEETPAGE page : sheet.pages) {
    pageUnits.right = std::max<LONG>(pageUnits.right, page->units.cx);
    pageUnits.bottom = std::max<LONG>(pageUnits.bottom, page->units.cy);
  }
  // Turns dialog units into pixels by the sheet's font, so this needs the window to exist.
  MapDialogRect(sheet.hwnd, &pageUnits);
  RECT button{0, 0, 50, 14};
  MapDialogRect(sheet.hwnd, &button);
  constexpr int kMargin = 6, kGap = 6;
  RECT tab{0, 0, pageUnits.right, pageUnits.bottom};
  // With TRUE the rectangle grows from the page area to the whole control, tabs included. The tabs
  // must be inserted before this, since their rows take part in the height.
  SendMessageW(sheet.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
  // The grown rectangle usually begins at negative coordinates. One starting at -4, -24 is moved
  // by 10 and 30, which puts its corner at the margin, 6, 6.
  OffsetRect(&tab, kMargin - tab.left, kMargin - tab.top);
  SetWindowPos(sheet.tab, HWND_BOTTOM, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, SWP_NOACTIVATE);
  sheet.display = RECT{0, 0, tab.right - tab.left, tab.bottom - tab.top};
  // With FALSE the calculation runs the other way, from the placed control to the area inside it;
  // adding the control's position then gives coordinates in the sheet.
  SendMessageW(sheet.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&sheet.display));
  OffsetRect(&sheet.display, tab.left, tab.top);

  // The buttons right-aligned under the tab control, those not shown left out.
  int x = tab.right, y = tab.bottom + kGap;
  // Placed from right to left, so on screen they read OK, Cancel, Apply, Help. With a right edge
  // of 400 and buttons 75 wide, the first starts at 325 and the next at 244.
  for (int id : {IDHELP, kApplyId, IDCANCEL, IDOK}) {
    HWND b = GetDlgItem(sheet.hwnd, id);
    // The style bit is tested because the sheet itself is not shown yet, and IsWindowVisible would
    // say no for every child of a hidden window.
    if (!b || !(GetWindowLongW(b, GWL_STYLE) & WS_VISIBLE)) continue;
    x -= button.right;
    SetWindowPos(b, nullptr, x, y, button.right, button.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    x -= kGap;
  }
  RECT frame{0, 0, tab.right + kMargin, y + button.bottom + kMargin};
  // The sizes so far are those of the client area; this adds the caption and borders before the
  // window is resized.
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(sheet.hwnd, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(sheet.hwnd, GWL_EXSTYLE)));
  SetWindowPos(sheet.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int StartPage(Sheet &sheet) {
  // The first page with the given title wins. Without a match the index is used, and an index past
  // the end falls back to the first page.
  if (!sheet.startTitle.empty())
    for (size_t i = 0; i < sheet.pages.size(); ++i)
      if (sheet.pages[i]->title == sheet.startTitle) return int(i);
  return sheet.start < int(sheet.pages.size()) ? sheet.start : 0;
}

void InitSheet(HWND hwnd, Sheet &sheet) {
  sheet.hwnd = hwnd;
  // Stored before the child windows are made, so messages they send to the sheet during creation
  // already find it.
  SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&sheet));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  sheet.tab =
      CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP | WS_TABSTOP | TCS_MULTILINE, 0,
                      0, 0, 0, hwnd, reinterpret_cast<HMENU>(uintptr_t(kTabId)), sheet.instance, nullptr);
  SendMessageW(sheet.tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The tabs go in before Layout, which asks the tab control how much room they take.
  for (size_t i = 0; i < sheet.pages.size(); ++i) InsertTab(sheet, int(i), sheet.pages[i]);
  AddButton(sheet, IDOK, kOkText, WS_VISIBLE | BS_DEFPUSHBUTTON, font);
  AddButton(sheet, IDCANCEL, kCancelText, WS_VISIBLE, font);
  AddButton(sheet, kApplyId, kApplyText, WS_DISABLED | ((sheet.flags & PSH_NOAPPLYNOW) ? 0 : WS_VISIBLE), font);
  AddButton(sheet, IDHELP, kHelpText, WS_DISABLED | ((sheet.flags & PSH_HASHELP) ? WS_VISIBLE : 0), font);
  Layout(sheet);
  SetTitle(sheet, sheet.flags, sheet.caption.c_str(), true);
  // The callback hears of the sheet before the first page is made.
  if (sheet.callback) sheet.callback(hwnd, PSCB_INITIALIZED, 0);
  Activate(sheet, StartPage(sheet), false);
}

bool RemovePage(Sheet &sheet, int index) {
  if (index < 0 || index >= int(sheet.pages.size())) return false;
  HPROPSHEETPAGE page = sheet.pages[index];
  bool wasCurrent = index == sheet.current;
  if (page->hwnd) DestroyWindow(page->hwnd);
  // Cleared so that DestroyPropertySheetPage does not destroy the same window a second time.
  page->hwnd = nullptr;
  sheet.pages.erase(sheet.pages.begin() + index);
  SendMessageW(sheet.tab, TCM_DELETEITEM, WPARAM(index), 0);
  DestroyPropertySheetPage(page);
  // Pages after the removed one move down by one: with page 3 current, removing page 1 makes it
  // page 2.
  if (sheet.current > index) --sheet.current;
  if (wasCurrent) {
    // Without this, Activate would take the page that slid into the freed place for the old one.
    sheet.current = -1;
    // The page that followed takes over, or the new last one: removing index 2 of three pages
    // activates index 1.
    if (!sheet.pages.empty()) Activate(sheet, std::min(index, int(sheet.pages.size()) - 1), false);
  }
  UpdateButtons(sheet);
  return true;
}

// A dialog procedure's return value just says whether the message was handled. The answer for the
// sender goes into DWLP_MSGRESULT, and TRUE makes the dialog manager return it.
LRESULT Reply(HWND hwnd, LRESULT value) {
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    InitSheet(hwnd, *reinterpret_cast<Sheet *>(lParam));
    return TRUE;
  }
  Sheet *sheet = SheetOf(hwnd);
  if (!sheet) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) PressButton(*sheet, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      auto *hdr = reinterpret_cast<NMHDR *>(lParam);
      if (hdr->hwndFrom != sheet->tab) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        HPROPSHEETPAGE page = Current(*sheet);
        // TRUE as the reply stops the tab control from changing tabs, so a page's objection keeps
        // both page and tab in place.
        return Reply(hwnd, page && NotifyPage(*sheet, page, PSN_KILLACTIVE, 0) ? TRUE : FALSE);
      }
      if (hdr->code == TCN_SELCHANGE) {
        int chosen = int(SendMessageW(sheet->tab, TCM_GETCURSEL, 0, 0));
        // The tab control has already moved its selection by now. If the page cannot be made, the
        // selection goes back to the page still shown.
        if (!Activate(*sheet, chosen, false)) SendMessageW(sheet->tab, TCM_SETCURSEL, WPARAM(sheet->current), 0);
      }
      return TRUE;
    }
    case PSM_SETCURSEL: {
      HPROPSHEETPAGE page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      // A page handle, when given, takes precedence over the index. An unknown handle becomes -1,
      // which Activate refuses.
      int index = page ? IndexOf(*sheet, page) : int(wParam);
      return Reply(hwnd, index == sheet->current || Activate(*sheet, index, true));
    }
    case PSM_SETCURSELID: {
      for (size_t i = 0; i < sheet->pages.size(); ++i)
        if (sheet->pages[i]->templateId == int(lParam)) return Reply(hwnd, Activate(*sheet, int(i), true));
      return Reply(hwnd, FALSE);
    }
    case PSM_ADDPAGE: {
      HPROPSHEETPAGE page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      // The same page twice in the list would be destroyed twice when the sheet goes.
      if (!page || IndexOf(*sheet, page) >= 0) return Reply(hwnd, FALSE);
      sheet->pages.push_back(page);
      InsertTab(*sheet, int(sheet->pages.size()) - 1, page);
      // A sheet that had no pages shows the new one at once; otherwise the current page stays.
      if (sheet->current < 0) Activate(*sheet, 0, false);
      return Reply(hwnd, TRUE);
    }
    case PSM_REMOVEPAGE: {
      HPROPSHEETPAGE page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      RemovePage(*sheet, page ? IndexOf(*sheet, page) : int(wParam));
      return Reply(hwnd, 0);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      // The sender identifies itself by its dialog window, not by its page handle. A window that
      // belongs to no page changes nothing.
      for (HPROPSHEETPAGE page : sheet->pages)
        if (page->hwnd && page->hwnd == reinterpret_cast<HWND>(wParam)) page->changed = msg == PSM_CHANGED;
      UpdateButtons(*sheet);
      return Reply(hwnd, TRUE);
    case PSM_RESTARTWINDOWS:
    case PSM_REBOOTSYSTEM:
      // Requests are combined and remembered until End. Asking for both gives the reboot value,
      // since its bits include those of the restart.
      sheet->restart |= msg == PSM_RESTARTWINDOWS ? ID_PSRESTARTWINDOWS : ID_PSREBOOTSYSTEM;
      return Reply(hwnd, 0);
    case PSM_CANCELTOCLOSE:
      EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
      SetDlgItemTextW(hwnd, IDOK, kCloseText);
      return Reply(hwnd, 0);
    case PSM_QUERYSIBLINGS:
      // Asks the opened pages in order and stops at the first nonzero answer, so later pages do
      // not see the message.
      for (HPROPSHEETPAGE page : sheet->pages)
        if (page->hwnd)
          if (LRESULT answer = SendMessageW(page->hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) return Reply(hwnd, answer);
      return Reply(hwnd, 0);
    case PSM_APPLY: {
      bool applied = ApplyPages(*sheet, false);
      if (applied) UpdateButtons(*sheet);
      return Reply(hwnd, applied);
    }
    case PSM_SETTITLEA:
    case PSM_SETTITLEW:
      SetTitle(*sheet, DWORD(wParam), reinterpret_cast<const void *>(lParam), msg == PSM_SETTITLEW);
      return Reply(hwnd, 0);
    case PSM_PRESSBUTTON: {
      // Indexed by the PSBTN_ value: PSBTN_OK is 3 and presses IDOK. The first three belong to
      // wizards and hold 0, which is ignored like a value past the end.
      static const int kIds[] = {0, 0, 0, IDOK, kApplyId, IDCANCEL, IDHELP};
      if (wParam < std::size(kIds) && kIds[wParam]) PressButton(*sheet, kIds[wParam]);
      return Reply(hwnd, 0);
    }
    case PSM_GETTABCONTROL:
      return Reply(hwnd, reinterpret_cast<LRESULT>(sheet->tab));
    case PSM_GETCURRENTPAGEHWND: {
      HPROPSHEETPAGE page = Current(*sheet);
      return Reply(hwnd, reinterpret_cast<LRESULT>(sheet->ended || !page ? nullptr : page->hwnd));
    }
    case PSM_ISDIALOGMESSAGE:
      return Reply(hwnd, IsDialogMessageW(hwnd, reinterpret_cast<MSG *>(lParam)));
    case WM_NCDESTROY:
      // The last message of the window. The pointer is cleared before the sheet is freed, so
      // nothing arriving later can reach it.
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      Forget(sheet);
      return FALSE;
    default:
      return FALSE;
  }
}

HPROPSHEETPAGE MakePageRecord(const void *record, bool unicode) {
  auto *narrow = static_cast<const PROPSHEETPAGEA *>(record);
  // The size is the first field in both forms of the record, so it can be read before the
  // character set matters.
  if (!record || narrow->dwSize < PROPSHEETPAGEA_V1_SIZE) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  auto page = std::make_unique<_PSP>();
  page->unicode = unicode;
  // Copies as many bytes as the record claims, so the caller's memory must really be that long.
  page->record.assign(static_cast<const BYTE *>(record), static_cast<const BYTE *>(record) + narrow->dwSize);
  // Shorter records from older programs are filled with zeros, so the newer fields read as not
  // set.
  if (page->record.size() < sizeof(PROPSHEETPAGEW)) page->record.resize(sizeof(PROPSHEETPAGEW), 0);
  PROPSHEETPAGEW &psp = page->Wide();
  // The tab's text: the record's title, else the template's caption.
  if ((psp.dwFlags & PSP_USETITLE) && psp.pszTitle) {
    if (IS_INTRESOURCE(psp.pszTitle)) {
      WCHAR buffer[256] = {};
      LoadStringW(psp.hInstance, UINT(reinterpret_cast<uintptr_t>(psp.pszTitle)), buffer, 256);
      page->title = buffer;
    } else {
      page->title = TextArg(psp.pszTitle, unicode);
    }
  }
  // On failure the unique pointer frees the page. Its callback hears nothing, because PSPCB_ADDREF
  // has not been sent yet.
  if (!PrepareTemplate(page.get())) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  if (!(psp.dwFlags & PSP_USETITLE)) {
    // Read from the rewritten template, which keeps the caption's text even though the page no
    // longer has a caption bar.
    std::optional<DialogTemplate> parsed = ParseDialogTemplate(page->dialogTemplate.data(), page->dialogTemplate.size());
    if (parsed) page->title = parsed->caption;
  }
  // Paired with the PSPCB_RELEASE that DestroyPropertySheetPage sends, so a program can count on
  // one for the other.
  CallPageCallback(page.get(), PSPCB_ADDREF);
  return page.release();
}

INT_PTR RunSheet(const PROPSHEETHEADERW *header, bool unicode) {
  RegisterCommonControls();
  auto *narrow = reinterpret_cast<const PROPSHEETHEADERA *>(header);
  // Accepts a header up to one pointer shorter than the full structure. On this early return the
  // page handles in the header still belong to the caller.
  if (!header || header->dwSize < sizeof(PROPSHEETHEADERW) - sizeof(void *)) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  auto sheet = std::make_unique<Sheet>();
  sheet->flags = header->dwFlags;
  sheet->unicode = unicode;
  sheet->instance = header->hInstance;
  if (header->pszCaption && IS_INTRESOURCE(header->pszCaption)) {
    WCHAR buffer[256] = {};
    LoadStringW(header->hInstance, UINT(reinterpret_cast<uintptr_t>(header->pszCaption)), buffer, 256);
    sheet->caption = buffer;
  } else {
    sheet->caption = TextArg(header->pszCaption, unicode);
  }
  if ((header->dwFlags & PSH_USEPSTARTPAGE) && header->pStartPage)
    sheet->startTitle = unicode ? TextArg(header->pStartPage, true) : TextArg(narrow->pStartPage, false);
  else
    sheet->start = int(header->nStartPage);
  if (header->dwFlags & PSH_USECALLBACK) sheet->callback = header->pfnCallback;
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    // The records follow one another, each as long as it says.
    const BYTE *at = reinterpret_cast<const BYTE *>(header->ppsp);
    for (UINT i = 0; at && i < header->nPages; ++i) {
      // Read ahead so that the walk goes on to the next record even when this one is refused. A
      // size of 0 would keep it on the same record, so it ends the walk.
      DWORD size = reinterpret_cast<const PROPSHEETPAGEW *>(at)->dwSize;
      if (HPROPSHEETPAGE page = MakePageRecord(at, unicode)) sheet->pages.push_back(page);
      if (size == 0) break;
      at += size;
    }
  } else {
    // From here the sheet owns these handles and destroys them with itself, so the program must
    // not use them afterwards.
    for (UINT i = 0; header->phpage && i < header->nPages; ++i)
      if (header->phpage[i]) sheet->pages.push_back(header->phpage[i]);
  }
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
  if (!(header->dwFlags & PSH_NOCONTEXTHELP)) style |= DS_CONTEXTHELP;
  std::vector<BYTE> tmpl = SheetTemplate(style);
  // The callback may alter the template in place, so it runs before the dialog is created and
  // while no window exists.
  if (sheet->callback) sheet->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(tmpl.data()));
  auto *dialog = reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data());
  // Ownership passes from the unique pointer to the set, since the window may free the sheet
  // before this function returns.
  Sheet *owned = sheet.release();
  {
    std::lock_guard<std::mutex> hold(g_sheetsLock);
    g_sheets.insert(owned);
  }
  LPARAM param = reinterpret_cast<LPARAM>(owned);
  if (header->dwFlags & PSH_MODELESS) {
    HWND hwnd = CreateDialogIndirectParamW(header->hInstance, dialog, header->hwndParent, SheetProc, param);
    if (!hwnd) {
      // If the window got as far as WM_NCDESTROY the sheet is already gone, and this call does
      // nothing.
      Forget(owned);
      return -1;
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(hwnd);
  }
  // Returns after the sheet has closed, with the value End gave to EndDialog. The sheet has
  // normally been freed by then, so nothing may be read through the pointer.
  INT_PTR result = DialogBoxIndirectParamW(header->hInstance, dialog, header->hwndParent, SheetProc, param);
  Forget(owned);  // when the dialog could not be made
  return result;
}

}  // namespace

}  // namespace quiv::user

using namespace quiv::user;

HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  RegisterCommonControls();
  return MakePageRecord(page, false);
}

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  RegisterCommonControls();
  return MakePageRecord(page, true);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  // The window goes first, while the record its procedure may use still exists. The callback then
  // gets a last look at the record before it is deleted.
  if (page->hwnd) DestroyWindow(page->hwnd);
  CallPageCallback(page, PSPCB_RELEASE);
  delete page;
  return TRUE;
}

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
  // The cast works because the two headers differ just in their text pointers; passing false makes
  // RunSheet read those as narrow text.
  return RunSheet(reinterpret_cast<const PROPSHEETHEADERW *>(header), false);
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) { return RunSheet(header, true); }
