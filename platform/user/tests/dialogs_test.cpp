// Dialogs from a resource template with every standard control kind,
// driven the way a user would: typing, clicks, the keyboard, and no
// answer at all.

#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs_test_ids.h"
#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

// Runs dialogs modally and modelessly and checks the notifications their procedures receive, the
// values left in the controls and the results the dialog calls return. Everything fills the
// controls at WM_INITDIALOG and copies them into g_result before ending the dialog, because the
// controls are gone once DialogBoxParamW returns. In the modal tests a UiHook plays the user while
// that call is still running: what it sends takes effect at once, what it posts waits for the
// dialog's own loop. The last test builds its template in memory, logs selected messages into
// g_seen and compares the log after each step, so its steps depend on their order.
struct Result {
  std::u16string name;
  UINT count = 0;
  // Tells a field that really holds 0 from one that could not be read as a number, since
  // GetDlgItemInt returns 0 for both.
  BOOL countOk = FALSE;
  UINT color = 0, draft = 0, normal = 0;
  // Starts at -1 so that a dialog that never reached the closing branch is not mistaken for one
  // with the first paper chosen.
  int paper = -1;
  std::u16string paperText;
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
  // Counts passes through the closing branch, so a dialog ended without its procedure leaves 0.
  int ends = 0;
};
// Global because the dialog procedure gets no pointer to the test; SetUp resets it.
Result g_result;

INT_PTR CALLBACK Everything(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const char16_t *paper : {u"Letter", u"A4", u"Legal"})
        SendDlgItemMessageW(dialog, IDC_PAPER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
      // These are four bytes of code page 1251 passed through the ANSI call, so the list has to
      // convert them; ModelessDialogAndItemCalls reads the same four back.
      SendDlgItemMessageA(dialog, IDC_TRAYS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\xC2\xE5\xF0\xF5"));  // "Верх"
      // Has to follow the additions. The combo box sorts, so index 0 is A4 although Letter was
      // added first.
      SendDlgItemMessageW(dialog, IDC_PAPER, CB_SETCURSEL, 0, 0);
      // Checks the draft button and clears the others whose ids lie from IDC_DRAFT to IDC_NORMAL.
      CheckRadioButton(dialog, IDC_DRAFT, IDC_NORMAL, IDC_DRAFT);
      SetDlgItemInt(dialog, IDC_COUNT, 2, FALSE);
      return TRUE;
    case WM_COMMAND:
      // Recorded before the closing branch, so the final IDOK or IDCANCEL is also in the list.
      g_result.commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        char16_t name[64];
        GetDlgItemTextW(dialog, IDC_NAME, name, 64);
        g_result.name = name;
        g_result.count = GetDlgItemInt(dialog, IDC_COUNT, &g_result.countOk, FALSE);
        g_result.color = IsDlgButtonChecked(dialog, IDC_COLOR);
        g_result.draft = IsDlgButtonChecked(dialog, IDC_DRAFT);
        g_result.normal = IsDlgButtonChecked(dialog, IDC_NORMAL);
        g_result.paper = int(SendDlgItemMessageW(dialog, IDC_PAPER, CB_GETCURSEL, 0, 0));
        // Zeroed so that a failed CB_GETLBTEXT, as with index -1 when nothing is selected, yields
        // an empty string.
        char16_t paper[32] = {};
        SendDlgItemMessageW(dialog, IDC_PAPER, CB_GETLBTEXT, WPARAM(g_result.paper), reinterpret_cast<LPARAM>(paper));
        g_result.paperText = paper;
        ++g_result.ends;
        // Only marks the dialog as finished; the modal loop destroys it after this procedure
        // returns, and the id becomes the result of DialogBoxParamW.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_result = Result(); }
  // The hooks are locals of the test bodies, so the registered pointer must be dropped before
  // another test opens a dialog. The timeout is process-wide and would carry over in the same way.
  // This also runs when an ASSERT leaves a test early.
  void TearDown() override {
    quiv::user::SetUiHook(nullptr);
    unsetenv("QUIV_UI_TIMEOUT");
  }
  // Reads the whole journal. If the file cannot be opened the result is empty, and the searches
  // for expected entries fail.
  std::string Journal() {
    std::ifstream in(machine_.Root() + "/run/ui-journal.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Sends one WM_CHAR per UTF-16 unit straight to the control, past the message queue, so the text
  // is in place when this returns.
  static void Type(HWND control, const char16_t *text) {
    SetFocus(control);
    for (const char16_t *p = text; *p; ++p) SendMessageW(control, WM_CHAR, *p, 1);
  }
  // Posts instead of sending: Enter, Esc and the arrows have a dialog meaning only when the modal
  // loop takes them from the queue. They therefore act after the hook has returned. The key-up
  // value sets the previous-state and transition bits with a repeat count of 1.
  static void Key(HWND focus, WPARAM key) {
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  }
  quiv::testing::TestMachine machine_;
};

TEST_F(DialogsTest, AUserFillsTheDialogAndPressesEnter) {
  quiv::user::UiHook hook;
  HWND seen = nullptr;
  hook.dialog = [&](HWND dialog) {
    seen = dialog;
    // The first tab stop has the focus.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_NAME));
    Type(GetDlgItem(dialog, IDC_NAME), u"Пётр");
    Type(GetDlgItem(dialog, IDC_COUNT), u"x5");  // ES_NUMBER refuses the letter
    Type(GetDlgItem(dialog, IDC_SECRET), u"hush");
    SendDlgItemMessageW(dialog, IDC_COLOR, BM_CLICK, 0, 0);
    // Checking Normal also clears Draft, which WM_INITDIALOG had checked; both are verified below.
    SendDlgItemMessageW(dialog, IDC_NORMAL, BM_CLICK, 0, 0);
    // The combo box list: a click opens it, the arrow key moves on.
    HWND paper = GetDlgItem(dialog, IDC_PAPER);
    SendMessageW(paper, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_TRUE(SendMessageW(paper, CB_GETDROPPEDSTATE, 0, 0));
    // With the list open this moves the selection from A4 (0) to Legal (1) and notifies
    // CBN_SELCHANGE, but does not confirm it.
    SendMessageW(paper, WM_KEYDOWN, VK_DOWN, 0);
    // Losing the focus closes the list as cancelled (CBN_SELENDCANCEL), yet the selection stays on
    // Legal.
    SetFocus(GetDlgItem(dialog, IDC_NAME));
    EXPECT_FALSE(SendMessageW(paper, CB_GETDROPPEDSTATE, 0, 0));
    Key(GetDlgItem(dialog, IDC_NAME), VK_RETURN);
  };
  quiv::user::SetUiHook(&hook);
  INT_PTR r = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, Everything, 0);
  EXPECT_EQ(r, IDOK);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(g_result.name, u"Пётр");
  EXPECT_TRUE(g_result.countOk);
  // SetDlgItemInt left the caret at the start, where the typed "5" goes.
  EXPECT_EQ(g_result.count, 52u);
  EXPECT_EQ(g_result.color, UINT(BST_CHECKED));
  EXPECT_EQ(g_result.draft, UINT(BST_UNCHECKED));
  EXPECT_EQ(g_result.normal, UINT(BST_CHECKED));
  // Sorted: A4, Legal, Letter; the first, then one down.
  EXPECT_EQ(g_result.paper, 1);
  EXPECT_EQ(g_result.paperText, u"Legal");
  // The notifications a dialog procedure sees, in order (edits' EN_UPDATE
  // and EN_CHANGE for each typed character left out of this list).
  std::vector<std::pair<UINT, UINT>> clicks;
  // Filtering by code alone is enough: the four edit codes are 0x100 to 0x400, while button and
  // combo box codes are small numbers, so no other control's notification is dropped.
  for (auto c : g_result.commands)
    if (c.second != EN_UPDATE && c.second != EN_CHANGE && c.second != EN_SETFOCUS && c.second != EN_KILLFOCUS)
      clicks.push_back(c);
  EXPECT_EQ(clicks, (std::vector<std::pair<UINT, UINT>>{{IDC_COLOR, BN_CLICKED},
                                                        {IDC_NORMAL, BN_CLICKED},
                                                        {IDC_PAPER, CBN_SETFOCUS},
                                                        {IDC_PAPER, CBN_DROPDOWN},
                                                        {IDC_PAPER, CBN_SELCHANGE},
                                                        {IDC_PAPER, CBN_SELENDCANCEL},
                                                        {IDC_PAPER, CBN_CLOSEUP},
                                                        {IDC_PAPER, CBN_KILLFOCUS},
                                                        {IDOK, BN_CLICKED}}));
  // Read after the dialog has ended. The A4 entry below shows the state when the dialog appeared,
  // before the hook moved the selection to Legal.
  std::string journal = Journal();
  EXPECT_NE(journal.find("\"event\":\"show\""), std::string::npos) << journal;
  EXPECT_NE(journal.find("\"class\":\"#32770\",\"caption\":\"Настройки\",\"template\":100"), std::string::npos) << journal;
  EXPECT_NE(journal.find("{\"kind\":\"ComboBox\",\"id\":1008,\"text\":\"A4\""), std::string::npos) << journal;
  EXPECT_EQ(journal.find("hush"), std::string::npos) << "a password reached the journal";
}

TEST_F(DialogsTest, NobodyAnswersSoTheDialogIsCancelled) {
  // No hook is installed in this test, so nothing types or clicks; the variable must be set before
  // the dialog opens.
  setenv("QUIV_UI_TIMEOUT", "30", 1);
  INT_PTR r = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, Everything, 0);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(g_result.ends, 1);  // through the procedure, as Esc would
}

TEST_F(DialogsTest, EscapeAndTabFromTheKeyboard) {
  quiv::user::UiHook hook;
  hook.dialog = [&](HWND dialog) {
    HWND name = GetDlgItem(dialog, IDC_NAME);
    EXPECT_EQ(GetNextDlgTabItem(dialog, name, FALSE), GetDlgItem(dialog, IDC_COUNT));
    // The name field is the first tab stop, so going backwards wraps round to the last one,
    // Cancel.
    EXPECT_EQ(GetNextDlgTabItem(dialog, name, TRUE), GetDlgItem(dialog, IDCANCEL));
    // Arrows move within the radio group and check as they go.
    SetFocus(GetDlgItem(dialog, IDC_DRAFT));
    // Both keys are queued now and handled later in this order. Esc is addressed to Normal because
    // the down key will have moved the focus there by then.
    Key(GetDlgItem(dialog, IDC_DRAFT), VK_DOWN);
    Key(GetDlgItem(dialog, IDC_NORMAL), VK_ESCAPE);
  };
  quiv::user::SetUiHook(&hook);
  EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, Everything, 0), IDCANCEL);
  // Everything copies the controls on IDCANCEL too, so the radio buttons can be checked after Esc.
  EXPECT_EQ(g_result.normal, UINT(BST_CHECKED));
  EXPECT_EQ(g_result.draft, UINT(BST_UNCHECKED));
}

TEST_F(DialogsTest, ModelessDialogAndItemCalls) {
  // Returns as soon as the dialog exists, with no modal loop, so the test itself must destroy the
  // window at the end.
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, Everything, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  char cls[16];
  GetClassNameA(dialog, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  EXPECT_EQ(FindWindowA("#32770", "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8"), dialog);  // "Настройки" in 1251
  // Dialog units: 200 x 140 with 6 x 13 base units.
  RECT r{0, 0, 200, 140};
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height:
  // 200 * 6 / 4 is 300, and 140 * 13 / 8 is 227.5, rounded to 228.
  MapDialogRect(dialog, &r);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 228);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 300);
  // A text, how to read it, and the number and success flag expected. Surrounding spaces are
  // accepted; a trailing letter, an empty text, a minus sign in an unsigned read and 4294967296,
  // one past the largest UINT, all give 0 and FALSE.
  struct Case {
    const char16_t *text;
    BOOL isSigned;
    UINT value;
    BOOL ok;
  } ints[] = {{u"42", FALSE, 42, TRUE},
              {u" -7 ", TRUE, UINT(-7), TRUE},
              {u"-7", FALSE, 0, FALSE},
              {u"4294967295", FALSE, 0xFFFFFFFF, TRUE},
              {u"4294967296", FALSE, 0, FALSE},
              {u"12a", FALSE, 0, FALSE},
              {u"", FALSE, 0, FALSE}};
  for (const Case &c : ints) {
    SetDlgItemTextW(dialog, IDC_NAME, c.text);
    // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the comparison.
    BOOL ok = 2;
    // The label is just the first character of the text; for the empty text that is its
    // terminator, still inside the array.
    EXPECT_EQ(GetDlgItemInt(dialog, IDC_NAME, &ok, c.isSigned), c.value) << std::string(c.text, c.text + 1);
    EXPECT_EQ(ok, c.ok);
  }
  SetDlgItemInt(dialog, IDC_NAME, UINT(-12), TRUE);
  char text[16];
  GetDlgItemTextA(dialog, IDC_NAME, text, sizeof text);
  EXPECT_STREQ(text, "-12");
  // An ANSI caller reads list items in ANSI.
  char item[16] = {};
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_TRAYS, LB_GETTEXTLEN, 0, 0), 4);
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_TRAYS, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item)), 4);
  EXPECT_STREQ(item, "\xC2\xE5\xF0\xF5");
  // A start of -1 searches from the top. The match is by prefix and ignores case, so the
  // lower-case text finds item 0.
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_TRAYS, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"ве")), 0);
  // The list holds a single item, so index 5 is out of range.
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_TRAYS, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(item)), LB_ERR);
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(dialog));
}

// A message box from inside a dialog: the modal loops nest.
INT_PTR CALLBACK AsksFirst(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // 77 is no button id, so getting it back from DialogBoxParamW proves that the inner answer
    // ended the outer dialog. Any other answer leaves the dialog open.
    if (MessageBoxW(dialog, u"Сохранить?", u"Вопрос", MB_YESNO) == IDYES) EndDialog(dialog, 77);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(DialogsTest, MessageBoxInsideADialog) {
  quiv::user::UiHook hook;
  // The click is sent, so AsksFirst runs and opens the message box before this hook returns.
  hook.dialog = [](HWND dialog) { SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0); };
  hook.messageBox = [](HWND, std::u16string_view, std::u16string_view, UINT) { return IDYES; };
  quiv::user::SetUiHook(&hook);
  EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_EVERYTHING), nullptr, AsksFirst, 0), 77);
}

}  // namespace

// Creation and the controls' notifications, as the oracle records them
// for a dialog of an edit, a check box, a list, a drop-down list and a
// default push button (paint, colour, font and hit-test messages left
// out). Wine activates the still hidden dialog with WM_NCACTIVATE(FALSE);
// Windows documents TRUE for a window becoming active.
namespace {

// Log of the messages seen by Recording, cleared before creation and before each later step.
std::vector<std::string> g_seen;

// Doubles as the filter for the log: a message without a name here gives nullptr and is not
// recorded.
const char *MessageName(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
      return "INITDIALOG";
    case WM_QUERYNEWPALETTE:
      return "QUERYNEWPALETTE";
    case WM_ACTIVATEAPP:
      return "ACTIVATEAPP";
    case WM_NCACTIVATE:
      return "NCACTIVATE";
    case WM_ACTIVATE:
      return "ACTIVATE";
    case WM_SHOWWINDOW:
      return "SHOWWINDOW";
    case WM_WINDOWPOSCHANGING:
      return "WINDOWPOSCHANGING";
    case WM_WINDOWPOSCHANGED:
      return "WINDOWPOSCHANGED";
    case WM_COMMAND:
      return "COMMAND";
    default:
      return nullptr;
  }
}

// WM_COMMAND is logged as id and code, so "COMMAND 101 256" is EN_SETFOCUS from control 101. For
// the others wParam is reduced to 0 or 1, because it may be a window handle that differs between
// runs.
INT_PTR CALLBACK Recording(HWND, UINT msg, WPARAM wParam, LPARAM) {
  const char *name = MessageName(msg);
  if (!name) return FALSE;
  if (msg == WM_COMMAND)
    g_seen.push_back(std::string(name) + " " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  else
    g_seen.push_back(std::string(name) + " " + std::to_string(wParam ? 1 : 0));
  return msg == WM_INITDIALOG;
}

// A DLGTEMPLATE in memory: the dialog and its items, each DWORD aligned.
class TemplateBuilder {
 public:
  // Writes the header in the fixed order of a DLGTEMPLATE. The style must contain DS_SETFONT,
  // since the point size and face name are written unconditionally and would otherwise be taken
  // for the first item.
  TemplateBuilder(DWORD style, const char16_t *caption, const char16_t *font, WORD points) {
    Dword(style);
    Dword(0);
    // The item count is not known yet, so its index is kept (4, after two DWORDs) and Item raises
    // it in place.
    countAt_ = words_.size();
    Word(0);
    for (short v : {10, 10, 200, 100}) Word(WORD(v));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    Word(points);
    Text(font);
  }
  // Appends one control, first padding to an even number of words because items must start on a
  // DWORD boundary. With the caption "Test" and the font "MS Sans Serif" the header takes 31
  // words, so one zero is added and the item starts at word 32.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char16_t *text) {
    while (words_.size() % 2) Word(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (short v : {x, y, cx, cy}) Word(WORD(v));
    Word(id);
    // Says that the next word is a predefined class atom and not the start of a class name: 0x80
    // button, 0x81 edit, 0x83 list box, 0x85 combo box.
    Word(0xFFFF);
    Word(atom);
    Text(text);
    // Length of the creation data: none.
    Word(0);
    ++words_[countAt_];
  }
  // Points into words_, so it is valid until the next Item call or the end of the builder.
  const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  // Low word first, as a little-endian DWORD lies in memory.
  void Dword(DWORD d) {
    Word(WORD(d & 0xFFFF));
    Word(WORD(d >> 16));
  }
  // The terminator is always written, so an empty text still takes one word.
  void Text(const char16_t *t) {
    for (; *t; ++t) Word(*t);
    Word(0);
  }
  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

}  // namespace

TEST_F(DialogsTest, CreationAndNotificationsFollowTheOracle) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE, u"Test", u"MS Sans Serif", 8);
  // The order of the items is the tab order; the edit comes first and so receives the initial
  // focus, seen as "COMMAND 101 256" in the creation step.
  t.Item(ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 5, 5, 80, 12, 101, 0x81, u"ed");
  t.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 5, 20, 80, 10, 102, 0x80, u"Check");
  t.Item(LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL, 5, 35, 80, 40, 103, 0x83, u"");
  t.Item(CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 100, 5, 80, 60, 104, 0x85, u"");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 80, 50, 14, IDOK, 0x80, u"OK");
  g_seen.clear();
  // The messages of the creation step are logged during this call and the first pump, which is why
  // that step has an empty action.
  HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, Recording, 0);
  ASSERT_NE(dialog, nullptr);
  // Empties the queue without blocking, so that posted messages are logged with the step that
  // caused them.
  auto pump = [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  pump();
  HWND edit = GetDlgItem(dialog, 101), check = GetDlgItem(dialog, 102), list = GetDlgItem(dialog, 103);
  HWND combo = GetDlgItem(dialog, 104), ok = GetDlgItem(dialog, IDOK);
  // Adding items from code sends no notification; one would show up in the creation step's log.
  for (const char *item : {"one", "two"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  for (const char *item : {"a", "b"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));

  struct Step {
    const char *what;
    std::function<void()> action;
    std::vector<std::string> expected;
  };
  // The steps share one dialog and inherit focus, text and selection from those before, so they
  // cannot be reordered. An empty expected list means that a change made from code notifies
  // nothing. For the combo box the codes are 7 opened, 1 selection changed, 9 confirmed, 10
  // cancelled, 8 closed, 3 and 4 focus gained and lost.
  const Step steps[] = {
      {"creation",
       [] {},
       {"INITDIALOG 1", "QUERYNEWPALETTE 0", "ACTIVATEAPP 1", "NCACTIVATE 1", "ACTIVATE 1", "COMMAND 101 256", "SHOWWINDOW 1",
        "WINDOWPOSCHANGING 0", "WINDOWPOSCHANGED 0"}},
      {"typing", [&] { SendMessageW(edit, WM_CHAR, 'x', 1); }, {"COMMAND 101 1024", "COMMAND 101 768"}},
      {"WM_SETTEXT", [&] { SetWindowTextA(edit, "abc"); }, {"COMMAND 101 1024", "COMMAND 101 768"}},
      {"EM_REPLACESEL",
       [&] { SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("z")); },
       {"COMMAND 101 1024", "COMMAND 101 768"}},
      {"a click on the check box", [&] { SendMessageW(check, BM_CLICK, 0, 0); }, {"COMMAND 101 512", "COMMAND 102 0"}},
      {"BM_SETCHECK", [&] { SendMessageW(check, BM_SETCHECK, BST_UNCHECKED, 0); }, {}},
      {"a click on the list's second item",
       [&] {
         int height = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
         // The middle of the second item: with a height of 13 it is y = 19, within 13 to 25.
         LPARAM at = MAKELPARAM(10, height + height / 2);
         SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
         SendMessageW(list, WM_LBUTTONUP, 0, at);
       },
       {"COMMAND 103 4", "COMMAND 103 1"}},
      {"LB_SETCURSEL", [&] { SendMessageW(list, LB_SETCURSEL, 0, 0); }, {}},
      {"the down key in the list", [&] { SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0); }, {"COMMAND 103 1"}},
      {"the focus to the combo box", [&] { SetFocus(combo); }, {"COMMAND 103 5", "COMMAND 104 3"}},
      {"the down key in the combo box", [&] { SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0); }, {"COMMAND 104 9", "COMMAND 104 1"}},
      {"CB_SETCURSEL", [&] { SendMessageW(combo, CB_SETCURSEL, 0, 0); }, {}},
      {"the focus to the edit", [&] { SetFocus(edit); }, {"COMMAND 104 10", "COMMAND 104 4", "COMMAND 101 256"}},
      {"the combo box's list open, the down key, the focus away",
       [&] {
         SetFocus(combo);
         SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
         // Moves from item 0 to item 1. The focus change then cancels and closes the list, but
         // item 1 stays selected, and the next step's up key relies on that.
         SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
         SetFocus(edit);
       },
       {"COMMAND 101 512", "COMMAND 104 3", "COMMAND 104 7", "COMMAND 104 1", "COMMAND 104 10", "COMMAND 104 8", "COMMAND 104 4",
        "COMMAND 101 256"}},
      {"the combo box's list opened by F4, the up key and Enter",
       [&] {
         SetFocus(combo);
         SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
         // The open list lies under the field, as wide, as tall as its two items.
         HWND open = FindWindowW(u"ComboLBox", nullptr);
         // A failure here leaves only this lambda; the loop over the steps goes on.
         ASSERT_TRUE(open && IsWindowVisible(open));
         RECT field, shown;
         GetWindowRect(combo, &field);
         GetWindowRect(open, &shown);
         EXPECT_EQ(shown.left, field.left);
         EXPECT_EQ(shown.top, field.bottom);
         EXPECT_EQ(shown.right, field.right);
         EXPECT_EQ(shown.bottom - shown.top, 2 * SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0) + 2);
         SendMessageW(combo, WM_KEYDOWN, VK_UP, 0);
         // Sent directly to the combo box, past the dialog's keyboard handling, so it confirms and
         // closes the list without pressing the default button.
         SendMessageW(combo, WM_KEYDOWN, VK_RETURN, 0);
         EXPECT_FALSE(IsWindowVisible(open));
       },
       {"COMMAND 101 512", "COMMAND 104 3", "COMMAND 104 7", "COMMAND 104 1", "COMMAND 104 9", "COMMAND 104 8"}},
      {"F4 twice: the list closed as cancelled",
       [&] {
         // The focus is still in the combo box from the step before, so no focus codes are
         // expected. F4 toggles: the first opens the list, the second closes it.
         SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
         SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
       },
       {"COMMAND 104 7", "COMMAND 104 10", "COMMAND 104 8"}},
      {"Esc in the open list, through the dialog, which stays",
       [&] {
         SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
         SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
         // Built by hand to go through IsDialogMessageW, where Esc would normally become IDCANCEL.
         // With the list open it closes the list instead, and no "COMMAND 2 0" is logged.
         MSG escape{combo, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
         EXPECT_TRUE(IsDialogMessageW(dialog, &escape));
         EXPECT_TRUE(IsWindow(dialog));
       },
       {"COMMAND 104 7", "COMMAND 104 1", "COMMAND 104 10", "COMMAND 104 8"}},
      {"a click on the open list's first item",
       [&] {
         SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
         HWND open = FindWindowW(u"ComboLBox", nullptr);
         // The click goes to the list window in its own client coordinates, with y = 3 inside the
         // first item. With the mouse the selection change is notified after the list closes,
         // unlike with the arrow keys.
         SendMessageW(open, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
         SendMessageW(open, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
         EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
         // Leaving the combo box notifies 10 before 4 even though the list is already closed.
         SetFocus(edit);
       },
       {"COMMAND 104 7", "COMMAND 104 9", "COMMAND 104 8", "COMMAND 104 1", "COMMAND 104 10", "COMMAND 104 4",
        "COMMAND 101 256"}},
      {"a click on OK", [&] { SendMessageW(ok, BM_CLICK, 0, 0); }, {"COMMAND 101 512", "COMMAND 1 0"}},
  };
  for (const Step &step : steps) {
    // The creation messages were logged before this loop and must survive until they are compared.
    if (std::string(step.what) != "creation") g_seen.clear();
    step.action();
    pump();
    EXPECT_EQ(g_seen, step.expected) << step.what;
  }
  // Recording merely logs the click on OK and ends nothing, so the dialog still exists here.
  DestroyWindow(dialog);
}
