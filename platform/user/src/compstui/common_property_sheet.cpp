// CommonPropertySheetUI: the host a printer driver's pages are shown in.
// The caller's PFNPROPSHEETUI builds a tree through the host's callback:
// pages (CPSFUNC_ADD_PROPSHEETPAGE, CPSFUNC_ADD_HPROPSHEETPAGE) and other
// functions that add pages of their own (CPSFUNC_ADD_PFNPROPSHEETUI, each
// called with PROPSHEETUI_REASON_INIT at once). The host then asks the
// first function for the sheet's title and flags (GET_INFO_HEADER), shows
// every page in the order added as one modal property sheet, and ends by
// calling each function with PROPSHEETUI_REASON_DESTROY, the innermost
// first. A page's CPSFUNC_SET_RESULT reaches the function that added it
// (PROPSHEETUI_REASON_SET_RESULT) and, from there, each function above.

#include <windows.h>
#include <commctrl.h>
#include <compstui.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "quiv/kernel/unicode.h"

namespace {

// A function's group of pages, or one page.
struct Node {
  PFNPROPSHEETUI function = nullptr;  // null for a page
  PROPSHEETUI_INFO info{};
  Node *parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  HPROPSHEETPAGE page = nullptr;
  bool initialised = false;
  Node *start = nullptr;  // the root's: the page shown first
};

// The handles the callback hands out are the nodes' addresses, taken
// back only when they name a node alive.
std::mutex g_nodesLock;
std::set<Node *> g_nodes;

void Track(Node *node) {
  std::lock_guard<std::mutex> hold(g_nodesLock);
  g_nodes.insert(node);
}

Node *NodeOf(HANDLE handle) {
  std::lock_guard<std::mutex> hold(g_nodesLock);
  auto it = g_nodes.find(static_cast<Node *>(handle));
  return it == g_nodes.end() ? nullptr : *it;
}

Node *Group(Node *node) {
  while (node && !node->function) node = node->parent;
  return node;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

LONG Call(Node &node, WORD reason, LPARAM lParam) {
  node.info.Reason = reason;
  return node.function(&node.info, lParam);
}

// Tells the functions from the inside out that the sheet ends; pages the
// sheet never took are destroyed here.
void Release(Node &node, bool normally) {
  for (auto &child : node.children) Release(*child, normally);
  if (node.page) DestroyPropertySheetPage(node.page);
  node.page = nullptr;
  if (node.function && node.initialised) Call(node, PROPSHEETUI_REASON_DESTROY, normally);
  node.initialised = false;
  std::lock_guard<std::mutex> hold(g_nodesLock);
  g_nodes.erase(&node);
}

Node *AddChild(Node &group) {
  group.children.push_back(std::make_unique<Node>());
  Node *child = group.children.back().get();
  child->parent = &group;
  Track(child);
  return child;
}

void RemoveChild(Node &group, Node *child) {
  Release(*child, false);
  auto &list = group.children;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto &c) { return c.get() == child; }), list.end());
}

void InitInfo(Node &node, LPARAM lParamInit) {
  node.info.cbSize = sizeof(PROPSHEETUI_INFO);
  node.info.Version = PROPSHEETUI_INFO_VERSION;
  node.info.Flags = PSUIINFO_UNICODE;
  node.info.hComPropSheet = &node;
  node.info.pfnComPropSheet = ComPropSheet;
  node.info.lParamInit = lParamInit;
}

// A function added to the tree: it adds its pages now.
Node *AddFunction(Node &group, PFNPROPSHEETUI function, LPARAM lParam) {
  if (!function) return nullptr;
  Node *child = AddChild(group);
  child->function = function;
  InitInfo(*child, lParam);
  if (Call(*child, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
    RemoveChild(group, child);
    return nullptr;
  }
  child->initialised = true;
  return child;
}

void CollectPages(Node &node, std::vector<Node *> &out) {
  if (node.page) out.push_back(&node);
  for (auto &child : node.children) CollectPages(*child, out);
}

// A result set for `from` goes to the function that added it (the first
// function's own to itself), which passes its Result on up.
void SetResult(Node *from, LRESULT result) {
  Node *source = from;
  Node *target = from->parent ? Group(from->parent) : from;
  while (target) {
    SETRESULT_INFO info{sizeof(SETRESULT_INFO), 0, source, result};
    Call(*target, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
    if (!target->parent) break;
    result = LRESULT(target->info.Result);
    source = target;
    target = Group(target->parent);
  }
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Node *group = Group(NodeOf(hComPropSheet));
  if (!group) return ERR_CPSUI_GETLASTERROR;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
    case CPSFUNC_ADD_PROPSHEETPAGEA:
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      HPROPSHEETPAGE page = nullptr;
      if (function == CPSFUNC_ADD_HPROPSHEETPAGE)
        page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      else if (function == CPSFUNC_ADD_PROPSHEETPAGEW)
        page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      else
        page = CreatePropertySheetPageA(reinterpret_cast<LPCPROPSHEETPAGEA>(lParam1));
      if (!page) return 0;
      Node *child = AddChild(*group);
      child->page = page;
      return reinterpret_cast<LONG_PTR>(child);
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW:
    case CPSFUNC_ADD_PFNPROPSHEETUIA:
      return reinterpret_cast<LONG_PTR>(AddFunction(*group, reinterpret_cast<PFNPROPSHEETUI>(lParam1), lParam2));
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      Node *node = NodeOf(reinterpret_cast<HANDLE>(lParam1));
      if (!node || !node->parent) return 0;
      RemoveChild(*node->parent, node);
      return 1;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      Node *node = NodeOf(reinterpret_cast<HANDLE>(lParam1));
      Node *root = group;
      while (root->parent) root = root->parent;
      if (!node || !node->page) return 0;
      root->start = node;
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT: {
      std::vector<Node *> pages;
      CollectPages(*group, pages);
      return LONG_PTR(pages.size());
    }
    case CPSFUNC_SET_RESULT: {
      Node *node = NodeOf(reinterpret_cast<HANDLE>(lParam1));
      if (!node) return 0;
      SetResult(node, LRESULT(lParam2));
      return 1;
    }
    default:
      return 0;
  }
}

LONG Run(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, LPDWORD pResult, bool unicode) {
  if (pResult) *pResult = CPSUI_CANCEL;
  if (!function) return ERR_CPSUI_INVALID_PDATA;
  InitCommonControls();
  auto tree = std::make_unique<Node>();
  Node &root = *tree;
  root.function = function;
  InitInfo(root, lParam);
  Track(&root);
  if (Call(root, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
    Release(root, false);
    return ERR_CPSUI_GETLASTERROR;
  }
  root.initialised = true;

  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = owner;
  std::u16string title;
  if (Call(root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) > 0 && header.pTitle)
    title =
        unicode ? std::u16string(quiv::WideArg(header.pTitle)) : quiv::WideFromAnsiArg(reinterpret_cast<LPCSTR>(header.pTitle));

  std::vector<Node *> nodes;
  CollectPages(root, nodes);
  if (nodes.empty()) {
    Release(root, false);
    return ERR_CPSUI_NO_PROPSHEETPAGE;
  }
  std::vector<HPROPSHEETPAGE> pages;
  UINT start = 0;
  for (Node *node : nodes) {
    if (node == root.start) start = UINT(pages.size());
    pages.push_back(node->page);
    node->page = nullptr;  // the sheet destroys its pages
  }
  PROPSHEETHEADERW psh{};
  psh.dwSize = sizeof psh;
  psh.dwFlags = PSH_NOCONTEXTHELP;
  if (header.Flags & PSUIHDRF_NOAPPLYNOW) psh.dwFlags |= PSH_NOAPPLYNOW;
  if (header.Flags & PSUIHDRF_PROPTITLE) psh.dwFlags |= PSH_PROPTITLE;
  psh.hwndParent = owner ? owner : header.hWndParent;
  psh.hInstance = header.hInst;
  psh.pszCaption = reinterpret_cast<LPCWSTR>(title.c_str());
  psh.nPages = UINT(pages.size());
  psh.nStartPage = start;
  psh.phpage = pages.data();
  INT_PTR shown = PropertySheetW(&psh);

  Release(root, shown >= 0);
  if (pResult) *pResult = DWORD(root.info.Result);
  if (shown < 0) return ERR_CPSUI_GETLASTERROR;
  if (shown == ID_PSREBOOTSYSTEM) return CPSUI_REBOOTSYSTEM;
  if (shown == ID_PSRESTARTWINDOWS) return CPSUI_RESTARTWINDOWS;
  return shown > 0 ? CPSUI_OK : CPSUI_CANCEL;
}

}  // namespace

LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult) {
  return Run(hWndOwner, pfnPropSheetUI, lParam, pResult, true);
}

LONG WINAPI CommonPropertySheetUIA(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult) {
  return Run(hWndOwner, pfnPropSheetUI, lParam, pResult, false);
}
