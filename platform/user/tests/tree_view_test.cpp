// The tree view: items placed and found, their texts in both character
// sets, selection and expansion with the notifications the parent gets
// (in the character set it asks for), deletion, and how it looks with an
// image list.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "quiv/user/render.h"
#include "test_machine.h"

namespace {

// The log that the tests compare: one line for each notification ParentProc knows, in order of
// arrival. It is shared by all tests in the process, so SetUp empties it, and a test clears it
// again before a step whose notifications it checks.
std::vector<std::string> g_seen;
LRESULT g_refuse = 0;  // the answer to the next TVN_*ING
// What ParentProc answers to WM_NOTIFYFORMAT. The control asks its parent when it is created, so a
// test that wants another format sets this before MakeTree.
LRESULT g_format = NFR_UNICODE;

// Turns notifications into text lines. A code that the switch does not name returns 0 and leaves
// no line, so clicks, custom draw and TVN_SELCHANGINGA do not show up in the expected lists.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFYFORMAT) return g_format;
  if (msg == WM_NOTIFY) {
    auto *hdr = reinterpret_cast<NMHDR *>(lParam);
    auto *nm = reinterpret_cast<NMTREEVIEWW *>(lParam);  // the two forms share the fields read here
    std::string name;
    switch (hdr->code) {
      case TVN_SELCHANGINGW:
        name = "SELCHANGING";
        break;
      case TVN_SELCHANGEDW:
        name = "SELCHANGED";
        break;
      case TVN_SELCHANGEDA:
        name = "SELCHANGED(A)";
        break;
      case TVN_ITEMEXPANDINGW:
        name = "EXPANDING";
        break;
      case TVN_ITEMEXPANDEDW:
        name = "EXPANDED";
        break;
      case TVN_DELETEITEMW:
        name = "DELETE";
        break;
      default:
        return 0;
    }
    // The number has two meanings. For a selection it is a TVC_ cause: 0 unknown (a program call),
    // 1 the mouse, 2 the keyboard. For an expansion it is a TVE_ code, where 2 is TVE_EXPAND.
    std::string line = name + " action=" + std::to_string(nm->action);
    // A deletion describes its item in itemOld alone. For the others the old item may be absent:
    // its lParam is read only when hItem is set, and -1 stands for no item.
    if (hdr->code == TVN_DELETEITEMW)
      line += " item=" + std::to_string(nm->itemOld.lParam);
    else
      line +=
          " old=" + std::to_string(nm->itemOld.hItem ? nm->itemOld.lParam : -1) + " new=" + std::to_string(nm->itemNew.lParam);
    g_seen.push_back(line);
    // A nonzero answer to an *ING notification forbids the change. The answer is used up by the
    // first one that arrives, so a single refusal cannot leak into the next step.
    if (hdr->code == TVN_SELCHANGINGW || hdr->code == TVN_ITEMEXPANDINGW) {
      LRESULT answer = g_refuse;
      g_refuse = 0;
      return answer;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TreeViewTest : public ::testing::Test {
 protected:
  // The globals outlive a test, hence the reset. The result of RegisterClassW is not checked,
  // because the class may still be registered from an earlier test. The parent must exist before
  // MakeTree, which creates its control inside it.
  void SetUp() override {
    g_seen.clear();
    g_refuse = 0;
    g_format = NFR_UNICODE;
    InitCommonControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"TreeParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, u"TreeParent", u"Дерево", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 260, nullptr, nullptr,
                              wc.hInstance, nullptr);
  }
  // The tree is a child of this window and is destroyed with it. Deletions reported during that
  // are dropped by the next SetUp.
  void TearDown() override { DestroyWindow(parent_); }
  // The 40 is the control's id, passed where a top-level window would take a menu. The font is a
  // stock object, so nobody has to delete it.
  HWND MakeTree(DWORD style) {
    HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 260, 200, parent_,
                                reinterpret_cast<HMENU>(40), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tree, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return tree;
  }
  // The data value is what identifies an item in the log, so tests give each item its own number.
  // The result is null when the tree refuses the insertion.
  HTREEITEM Add(HWND tree, HTREEITEM parent, HTREEITEM after, const char16_t *text, LPARAM data, int image = 0) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.lParam = data;
    insert.item.iImage = image;
    // The selected image is the one after the normal image, so with the default 0 an item shows
    // image 0, and image 1 while it is selected.
    insert.item.iSelectedImage = image + 1;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  // Gives "?" when the tree rejects the handle, which keeps a dead item apart from one with an
  // empty text. Texts beyond 63 characters would be cut by the buffer.
  std::u16string TextOf(HWND tree, HTREEITEM item) {
    char16_t text[64] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 64;
    return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) ? std::u16string(text) : u"?";
  }
  // As a member it is built before SetUp and destroyed after TearDown, so every window call of a
  // test falls within its lifetime.
  quiv::testing::TestMachine machine_;
  HWND parent_ = nullptr;
};

TEST_F(TreeViewTest, ItemsArePlacedAndFound) {
  HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM printers = Add(tree, TVI_ROOT, TVI_LAST, u"Принтеры", 1);
  HTREEITEM ports = Add(tree, TVI_ROOT, TVI_LAST, u"Порты", 2);
  HTREEITEM first = Add(tree, TVI_ROOT, TVI_FIRST, u"Сеть", 3);
  // Бета goes in before Альфа, so the order checked below can only come from TVI_SORT. Гамма names
  // its predecessor instead, which gives Альфа, Бета, Гамма.
  HTREEITEM b = Add(tree, printers, TVI_SORT, u"Бета", 4);
  HTREEITEM a = Add(tree, printers, TVI_SORT, u"Альфа", 5);
  HTREEITEM c = Add(tree, printers, b, u"Гамма", 6);
  ASSERT_TRUE(printers && ports && first && a && b && c);
  EXPECT_EQ(TreeView_GetCount(tree), 6);
  EXPECT_EQ(TreeView_GetRoot(tree), first);
  EXPECT_EQ(TreeView_GetNextSibling(tree, first), printers);
  EXPECT_EQ(TreeView_GetNextSibling(tree, printers), ports);
  EXPECT_EQ(TreeView_GetNextSibling(tree, ports), nullptr);
  EXPECT_EQ(TreeView_GetPrevSibling(tree, printers), first);
  EXPECT_EQ(TreeView_GetChild(tree, printers), a);  // sorted in
  EXPECT_EQ(TreeView_GetNextSibling(tree, a), b);
  EXPECT_EQ(TreeView_GetNextSibling(tree, b), c);  // after the one named
  EXPECT_EQ(TreeView_GetParent(tree, c), printers);
  EXPECT_EQ(TreeView_GetParent(tree, printers), nullptr);
  // Collapsed, the children are not among the visible items.
  EXPECT_EQ(TreeView_GetNextItem(tree, printers, TVGN_NEXTVISIBLE), ports);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), first);

  EXPECT_EQ(TextOf(tree, c), u"Гамма");
  // Four bytes leave room for three characters and the terminator, so "Гамма" comes back as "Гам".
  char narrow[4] = {};
  TVITEMA tva{};
  tva.mask = TVIF_TEXT | TVIF_PARAM;
  tva.hItem = c;
  tva.pszText = narrow;
  tva.cchTextMax = 4;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tva)));
  EXPECT_STREQ(narrow, "\xC3\xE0\xEC");  // cut to fit, in the code page
  EXPECT_EQ(tva.lParam, 6);
  // Written through the A message and read back through the W one, so the text has to be converted
  // on the way in.
  tva.mask = TVIF_TEXT;
  tva.pszText = const_cast<LPSTR>("\xC4\xE5\xEB\xFC\xF2\xE0");  // "Дельта"
  ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tva)));
  EXPECT_EQ(TextOf(tree, c), u"Дельта");

  // Handles that name nothing are refused.
  TVITEMW bogus{};
  bogus.mask = TVIF_TEXT;
  bogus.hItem = reinterpret_cast<HTREEITEM>(0x1234);
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&bogus)));
  EXPECT_EQ(Add(tree, reinterpret_cast<HTREEITEM>(0x1234), TVI_LAST, u"x", 0), nullptr);

  // A deleted item goes with its children, each told to the parent.
  g_seen.clear();
  EXPECT_TRUE(TreeView_DeleteItem(tree, printers));
  // The children come first, in sibling order (Альфа 5, Бета 4, Гамма 6), and their parent 1 last.
  // Of the six items two remain.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"DELETE action=0 item=5", "DELETE action=0 item=4", "DELETE action=0 item=6",
                                              "DELETE action=0 item=1"}));
  EXPECT_EQ(TreeView_GetCount(tree), 2);
  EXPECT_EQ(TextOf(tree, a), u"?");
  EXPECT_TRUE(TreeView_DeleteAllItems(tree));
  EXPECT_EQ(TreeView_GetCount(tree), 0);
  EXPECT_EQ(TreeView_GetRoot(tree), nullptr);
}

TEST_F(TreeViewTest, SelectionAndExpansionAsTheParentHearsThem) {
  HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  HTREEITEM top = Add(tree, TVI_ROOT, TVI_LAST, u"Принтеры", 1);
  HTREEITEM kid = Add(tree, top, TVI_LAST, u"Tintline 460", 2);
  HTREEITEM other = Add(tree, TVI_ROOT, TVI_LAST, u"Порты", 3);

  // One step: the action, the value it must return, and the exact notifications it must cause. An
  // empty list means that the parent hears nothing.
  struct Row {
    const char *what;
    std::function<LRESULT()> act;
    LRESULT result;
    std::vector<std::string> seen;
  };
  // The rows build on each other and cannot be reordered: the refusal needs top selected, the
  // button click needs top collapsed by the row before it, and the label click needs that button
  // click to have made kid visible again.
  const std::vector<Row> rows = {
      {"select",
       [&] { return TreeView_SelectItem(tree, top); },
       TRUE,
       {"SELCHANGING action=0 old=-1 new=1", "SELCHANGED action=0 old=-1 new=1"}},
      {"a refused selection",
       [&] {
         // Only SELCHANGING is heard and top stays selected, which the label click further down
         // confirms with old=1.
         g_refuse = TRUE;
         return TreeView_SelectItem(tree, other);
       },
       FALSE,
       {"SELCHANGING action=0 old=1 new=3"}},
      {"expand",
       [&] { return TreeView_Expand(tree, top, TVE_EXPAND); },
       TRUE,
       {"EXPANDING action=2 old=-1 new=1", "EXPANDED action=2 old=-1 new=1"}},
      {"once expanded, TVM_EXPAND tells nobody", [&] { return TreeView_Expand(tree, top, TVE_COLLAPSE); }, TRUE, {}},
      {"an item without children", [&] { return TreeView_Expand(tree, other, TVE_EXPAND); }, FALSE, {}},
      {"a click on the button tells each time",
       [&] {
         // The label's rectangle supplies only the height here. With TVS_LINESATROOT the button of
         // a root item lies in the first indent column, so half an indent is its middle.
         RECT r;
         TreeView_GetItemRect(tree, top, &r, TRUE);
         int indent = int(SendMessageW(tree, TVM_GETINDENT, 0, 0));
         SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(indent / 2, (r.top + r.bottom) / 2));
         return LRESULT(TreeView_GetItemState(tree, top, TVIS_EXPANDED));
       },
       TVIS_EXPANDED,
       {"EXPANDING action=2 old=-1 new=1", "EXPANDED action=2 old=-1 new=1"}},
      {"a click on a label",
       [&] {
         // Three pixels into the text hits the label itself. The action is 1, as the mouse made
         // the selection.
         RECT r;
         TreeView_GetItemRect(tree, kid, &r, TRUE);
         SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, (r.top + r.bottom) / 2));
         return LRESULT(TreeView_GetSelection(tree) == kid);
       },
       TRUE,
       {"SELCHANGING action=1 old=1 new=2", "SELCHANGED action=1 old=1 new=2"}},
      {"the down key",
       [&] {
         // The visible order is top, kid, other, so one step down from kid reaches other.
         SendMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
         return LRESULT(TreeView_GetSelection(tree) == other);
       },
       TRUE,
       {"SELCHANGING action=2 old=2 new=3", "SELCHANGED action=2 old=2 new=3"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    g_seen.clear();
    EXPECT_EQ(row.act(), row.result);
    EXPECT_EQ(g_seen, row.seen);
  }
  EXPECT_EQ(TreeView_GetItemState(tree, other, TVIS_SELECTED), TVIS_SELECTED);
  EXPECT_EQ(TreeView_GetItemState(tree, kid, TVIS_SELECTED), 0);
  // The first visible item, as TVGN_FIRSTVISIBLE sets it.
  EXPECT_TRUE(TreeView_SelectSetFirstVisible(tree, kid));
  EXPECT_EQ(TreeView_GetFirstVisible(tree), kid);
  RECT r;
  EXPECT_FALSE(TreeView_GetItemRect(tree, top, &r, FALSE));  // above the first visible one
}

// The format is set before the tree exists, so the control's question already gets this answer.
// One line is expected instead of two because ParentProc does not log the A form of SELCHANGING.
TEST_F(TreeViewTest, AnAnsiParentGetsAnsiNotifications) {
  g_format = NFR_ANSI;
  HWND tree = MakeTree(0);
  HTREEITEM item = Add(tree, TVI_ROOT, TVI_LAST, u"Один", 1);
  TreeView_SelectItem(tree, item);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"SELCHANGED(A) action=0 old=-1 new=1"}));
}

// A tree with an image list and state images as a picture, to look at.
TEST_F(TreeViewTest, ImagesInTheTree) {
  HWND tree = MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_CHECKBOXES);
  HIMAGELIST images = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 2, 1);
  // Icons loaded this way are shared system icons and are not destroyed; the image list keeps its
  // own copies.
  HICON icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION));
  ImageList_AddIcon(images, icon);
  ImageList_AddIcon(images, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WARNING)));
  // The message returns the list that was set before, and a new tree has none.
  EXPECT_EQ(TreeView_SetImageList(tree, images, TVSIL_NORMAL), nullptr);
  EXPECT_EQ(TreeView_GetImageList(tree, TVSIL_NORMAL), images);
  HTREEITEM top = Add(tree, TVI_ROOT, TVI_LAST, u"Принтеры", 1);
  Add(tree, top, TVI_LAST, u"Tintline 460", 2);
  Add(tree, top, TVI_LAST, u"Tintline 470", 3);
  Add(tree, TVI_ROOT, TVI_LAST, u"Порты", 4);
  TreeView_Expand(tree, top, TVE_EXPAND);
  TreeView_SelectItem(tree, top);
  EXPECT_GE(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 16);
  TVHITTESTINFO hit{};
  RECT r;
  // The rectangle covers the text only. Two pixels right of its edge is the label, and eight
  // pixels left of it is inside the 16 pixel wide icon.
  TreeView_GetItemRect(tree, top, &r, TRUE);
  hit.pt = POINT{r.left + 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(TreeView_HitTest(tree, &hit), top);
  EXPECT_EQ(hit.flags, UINT(TVHT_ONITEMLABEL));
  hit.pt.x = r.left - 8;
  EXPECT_EQ(TreeView_HitTest(tree, &hit), top);
  EXPECT_EQ(hit.flags, UINT(TVHT_ONITEMICON));
  // The picture is written only when the environment variable names an output file; an ordinary
  // run skips it.
  if (const char *out = getenv("QUIV_TREE_PICTURE")) {
    EXPECT_TRUE(quiv::user::RenderWindow(parent_, out));
  }
  // The tree does not own its normal image list, so the test destroys it, after the tree that uses
  // it is gone.
  DestroyWindow(tree);
  ImageList_Destroy(images);
}

}  // namespace
