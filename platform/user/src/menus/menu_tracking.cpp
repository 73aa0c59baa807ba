// The menu loop: a popup menu (TrackPopupMenu), a window's menu bar with
// its drop-down menus, or its system menu, open on the screen while a user
// picks an item. Each open menu is a "#32768" window; the loop takes the
// thread's keys and mouse messages for itself (arrows, Enter, Esc,
// mnemonics, pointing and clicking) and sends the owner what Windows sends
// on the way (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_MENUCHAR, WM_ENTERIDLE, WM_UNINITMENUPOPUP,
// WM_EXITMENULOOP). The UI hook or script may answer first with the
// command to choose: the loop then opens the way to it as a user would.
// A menu nobody answers closes unchosen after the UI answer timeout.

#include "quiv/kernel/clock.h"
#include "quiv/user/drawing.h"
#include "quiv/user/journal.h"
#include "quiv/user/menus.h"
#include "quiv/user/queue.h"
#include "quiv/user/windows.h"

namespace quiv::user {

namespace {

std::string Handle(const void *handle) {
  char text[24];
  snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

void JournalMenu(const char *kind, HWND owner, HMENU menu, UINT choice) {
  JsonLine line;
  line.Add("event", "menu").Add("kind", kind).Add("owner", Handle(owner)).AddRaw("items", MenuJson(menu));
  line.Add("choice", (long long)choice);
  WriteJournal(line);
}

std::vector<MenuItem> ItemsOf(HMENU menu) {
  MenuRef m = FindMenu(menu);
  if (!m) return {};
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return m->items;
}

bool Selectable(const MenuItem &item) { return !(item.type & MFT_SEPARATOR); }
bool Enabled(const MenuItem &item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// The mnemonic of an item's text: the character after a single '&'.
char16_t Mnemonic(std::u16string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1];
    ++i;
  }
  return 0;
}

char16_t Folded(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// A rectangle of `size` placed at `at`, moved back onto the screen.
POINT OnScreen(POINT at, SIZE size) {
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  at.x = std::max<LONG>(0, std::min<LONG>(at.x, width - size.cx));
  at.y = std::max<LONG>(0, std::min<LONG>(at.y, height - size.cy));
  return at;
}

bool IsKeyboard(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }
bool IsClientMouse(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }
bool IsNonClientMouse(UINT msg) { return msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK; }

class MenuLoop {
 public:
  enum class Kind { kPopup, kBar, kSystem };

  MenuLoop(HWND owner, Kind kind, bool notify, UINT flags)
      : owner_(owner), kind_(kind), notify_(notify), flags_(flags), first_(kind == Kind::kBar ? 1 : 0) {}

  // Enters the loop with `top` open: a popup at a screen point, or the
  // menu bar with nothing dropped down yet.
  void Begin(HMENU top, POINT at) {
    top_ = top;
    MenuRef m = FindMenu(top);
    system_ = m ? m->systemOf : nullptr;
    Send(WM_ENTERMENULOOP, kind_ == Kind::kPopup ? TRUE : FALSE, 0);
    Send(WM_INITMENU, reinterpret_cast<WPARAM>(top), 0);
    if (kind_ == Kind::kBar) {
      Level bar;
      bar.menu = top;
      bar.items = ItemsOf(top);
      RECT window;
      GetWindowRect(owner_, &window);
      for (const MenuBarItem &item : MenuBarLayout(owner_)) {
        RECT r = item.rect;
        OffsetRect(&r, window.left, window.top);
        bar.places.push_back(r);
      }
      bar.area = MenuBarRect(owner_);
      OffsetRect(&bar.area, window.left, window.top);
      levels_.push_back(std::move(bar));
      return;
    }
    if (system_) PrepareSystemMenu(system_);
    Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(top), MAKELPARAM(0, system_ ? TRUE : FALSE));
    PopupLayout layout = LayOutPopup(top);
    SIZE size = layout.size;
    if (flags_ & TPM_CENTERALIGN)
      at.x -= size.cx / 2;
    else if (flags_ & TPM_RIGHTALIGN)
      at.x -= size.cx;
    if (flags_ & TPM_VCENTERALIGN)
      at.y -= size.cy / 2;
    else if (flags_ & TPM_BOTTOMALIGN)
      at.y -= size.cy;
    Show(top, layout, OnScreen(at, size));
  }

  // What the hook or script chose: the way to the item opened as a user
  // would open it, the item chosen if it can be.
  void Drive(UINT command) {
    MenuPath path;
    if (command && FindMenuPath(top_, command, &path)) {
      for (const auto &[holder, position, sub] : path.opened) {
        size_t level = levels_.size() - 1;
        if (levels_[level].menu != holder) break;
        Select(level, int(position), false);
        Open(level, false);
      }
      size_t level = levels_.size() - 1;
      // What the owner did on the way may have disabled the item.
      if (levels_[level].menu == path.holder && path.position < levels_[level].items.size() &&
          Enabled(levels_[level].items[path.position]) && EveryStepEnabled(path)) {
        Select(level, int(path.position), false);
        command_ = command;
      }
    }
    End();
  }

  // Takes the thread's messages until the menu closes; with nobody
  // there, it closes after `timeout` machine milliseconds without input.
  void Run(DWORD timeout) {
    ThreadQueue &queue = CurrentQueue();
    auto deadlineFrom = [&] { return MonotonicNs() + uint64_t(ScaleTimeout(timeout)) * 1000000ull; };
    uint64_t deadline = deadlineFrom();
    bool idle = false;
    while (!done_) {
      if (!IsWindow(owner_)) return End();
      uint32_t seen = queue.word->load(std::memory_order_acquire);
      MSG msg;
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        idle = false;
        if (msg.message == WM_QUIT) {
          End();
          PostQuitMessage(int(msg.wParam));
          return;
        }
        if (Take(msg)) {
          deadline = deadlineFrom();
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        continue;
      }
      if (MonotonicNs() >= deadline) return End();
      if (!idle) {
        idle = true;
        HWND shown = levels_.back().window;
        Send(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(shown));
        continue;
      }
      uint64_t due = NextTimerDue(queue);
      WaitOnQueue(queue, seen, due && due < deadline ? due : deadline);
    }
  }

  // The bar with its item at `index` selected and dropped down (or only
  // selected when `drop` is false), as a click or Alt and a key do.
  // By a key, a dropped menu's first item is selected too.
  void StartOnBar(int index, bool drop, bool byKey) {
    if (index < 0 || size_t(index) >= levels_[0].items.size()) return;
    Select(0, index, !byKey);
    if (drop) Open(0, byKey);
  }

  void Key(UINT vk) {
    size_t top = levels_.size() - 1;
    Level &level = levels_[top];
    bool onBar = kind_ == Kind::kBar && top == 0;
    switch (vk) {
      case VK_DOWN:
      case VK_UP:
        if (onBar) {
          if (level.selected >= 0) Open(0, true);
        } else {
          Select(top, Step(level, vk == VK_DOWN ? 1 : -1), false);
        }
        return;
      case VK_RIGHT:
        if (!onBar && level.selected >= 0 && level.items[level.selected].submenu)
          Open(top, true);
        else if (kind_ == Kind::kBar)
          MoveOnBar(1);
        return;
      case VK_LEFT:
        if (top > first_)
          CloseAbove(top - 1);
        else if (kind_ == Kind::kBar)
          MoveOnBar(-1);
        return;
      case VK_RETURN:
        if (level.selected < 0) return;
        if (level.items[level.selected].submenu)
          Open(top, true);
        else
          Choose(top);
        return;
      case VK_ESCAPE:
        if (top > first_)
          CloseAbove(top - 1);
        else if (kind_ == Kind::kBar && top == 1)
          CloseAbove(0);
        else
          End();
        return;
      case VK_MENU:
      case VK_F10:
        End();
        return;
      default:
        return;
    }
  }

  void Char(char16_t ch) {
    size_t top = levels_.size() - 1;
    Level &level = levels_[top];
    std::vector<int> matches;
    for (size_t i = 0; i < level.items.size(); ++i)
      if (Selectable(level.items[i]) && Folded(Mnemonic(level.items[i].text)) == Folded(ch)) matches.push_back(int(i));
    if (matches.empty()) {
      WORD kind = WORD((kind_ == Kind::kBar && top == 0 ? 0 : MF_POPUP) | (system_ ? MF_SYSMENU : 0));
      LRESULT answer = Send(WM_MENUCHAR, MAKEWPARAM(ch, kind), reinterpret_cast<LPARAM>(level.menu));
      int index = LOWORD(answer);
      bool valid = index < int(level.items.size()) && Selectable(level.items[index]);
      switch (HIWORD(answer)) {
        case MNC_CLOSE:
          return End();
        case MNC_EXECUTE:
          if (valid) Pick(top, index);
          return;
        case MNC_SELECT:
          if (valid) Select(top, index, false);
          return;
        default:
          return;
      }
    }
    if (matches.size() > 1) {
      // Several items share the letter: each press moves to the next.
      auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
      Select(top, next == matches.end() ? matches.front() : *next, false);
      return;
    }
    Pick(top, matches.front());
  }

  // A mouse message at a screen point.
  void Mouse(UINT msg, POINT pt) {
    auto [top, index] = HitTest(pt);
    bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN ||
                msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDBLCLK;
    bool up = msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP ||
              ((flags_ & TPM_RIGHTBUTTON) && (msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP));
    bool move = msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE;
    if (top < 0) {
      if (down) End();  // a click outside every menu closes them
      return;
    }
    size_t level = size_t(top);
    bool onBar = kind_ == Kind::kBar && level == 0;
    if (onBar) {
      if (index < 0) return;
      const MenuItem &item = levels_[0].items[index];
      bool dropped = levels_.size() > 1;
      if (down && dropped && levels_[0].selected == index) return End();  // the open item again
      if (up) {
        // A command on the bar itself is chosen on release.
        if (!item.submenu && levels_[0].selected == index && Enabled(item)) Choose(0);
        return;
      }
      if (levels_[0].selected != index || (down && !dropped)) {
        CloseAbove(0);
        Select(0, index, true);
        Open(0, false);
      }
      return;
    }
    if (index < 0 || !Selectable(levels_[level].items[index])) return;
    if (move || down) {
      if (levels_[level].selected != index) {
        CloseAbove(level);
        Select(level, index, true);
        if (levels_[level].items[index].submenu) Open(level, false);
      }
      return;
    }
    if (up && !levels_[level].items[index].submenu && Enabled(levels_[level].items[index])) {
      Select(level, index, true);
      Choose(level);
    }
  }

  // A message of the thread taken by the loop; false for one to dispatch.
  bool Take(MSG &msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      switch (msg.wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_MENU:
        case VK_F10:
          Key(UINT(msg.wParam));
          break;
        default:
          TranslateMessage(&msg);  // the character comes next
          break;
      }
      return true;
    }
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
      Char(char16_t(msg.wParam));
      return true;
    }
    if (IsKeyboard(msg.message)) return true;
    if (IsClientMouse(msg.message) || IsNonClientMouse(msg.message)) {
      POINT pt{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
      if (IsClientMouse(msg.message) && msg.hwnd) ClientToScreen(msg.hwnd, &pt);
      Mouse(msg.message, pt);
      return true;
    }
    return false;
  }

  bool Done() const { return done_; }
  UINT Command() const { return command_; }

  // Every menu closed, the loop left.
  void End() {
    if (done_) return;
    CloseAbove(first_ ? 0 : size_t(-1));
    if (kind_ == Kind::kBar) {
      SetBarHighlight(levels_[0].selected, false);
      levels_.clear();
    }
    done_ = true;
    Send(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Send(WM_EXITMENULOOP, kind_ == Kind::kPopup ? TRUE : FALSE, 0);
  }

 private:
  struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;  // null for the menu bar
    int selected = -1;
    std::vector<MenuItem> items;
    std::vector<RECT> places;  // screen coordinates
    RECT area{};               // the window, or the bar
  };

  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    return notify_ && IsWindow(owner_) ? SendMessageW(owner_, msg, wParam, lParam) : 0;
  }

  bool EveryStepEnabled(const MenuPath &path) {
    for (const auto &[menu, position, sub] : path.opened)
      if (GetMenuState(menu, position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) return false;
    return true;
  }

  void Show(HMENU menu, const PopupLayout &layout, POINT at) {
    Level level;
    level.menu = menu;
    level.items = ItemsOf(menu);
    level.window = CreatePopupMenuWindow(menu, owner_, layout, at);
    level.area = RECT{at.x, at.y, at.x + layout.size.cx, at.y + layout.size.cy};
    for (RECT r : layout.items) {
      OffsetRect(&r, at.x, at.y);
      level.places.push_back(r);
    }
    levels_.push_back(std::move(level));
  }

  // The next selectable item from the selection in a direction, wrapping.
  int Step(const Level &level, int direction) {
    int count = int(level.items.size());
    if (!count) return -1;
    int at = level.selected < 0 ? (direction > 0 ? -1 : count) : level.selected;
    for (int tried = 0; tried < count; ++tried) {
      at = (at + direction + count) % count;
      if (Selectable(level.items[at])) return at;
    }
    return level.selected;
  }

  void SetBarHighlight(int index, bool on) {
    if (index < 0) return;
    MenuRef bar = FindMenu(levels_[0].menu);
    if (!bar) return;
    {
      std::lock_guard<std::recursive_mutex> hold(WmLock());
      if (size_t(index) >= bar->items.size()) return;
      UINT &state = bar->items[index].state;
      state = on ? (state | MFS_HILITE) : (state & ~UINT(MFS_HILITE));
    }
    DrawMenuBar(owner_);
  }

  void Select(size_t level, int index, bool mouse) {
    Level &l = levels_[level];
    if (l.selected == index) return;
    if (l.window)
      SetPopupSelection(l.window, index);
    else {
      SetBarHighlight(l.selected, false);
      SetBarHighlight(index, true);
    }
    l.selected = index;
    if (index < 0) return;
    const MenuItem &item = l.items[index];
    UINT flags = MF_HILITE | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (item.submenu ? MF_POPUP : 0) |
                 (mouse ? MF_MOUSESELECT : 0) | (system_ ? MF_SYSMENU : 0);
    UINT id = item.submenu ? UINT(index) : item.id;
    Send(WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(l.menu));
  }

  // The submenu of the selected item at `level` dropped down beside it
  // (below it on the bar), its first item selected when asked.
  void Open(size_t level, bool selectFirst) {
    CloseAbove(level);
    Level &l = levels_[level];
    if (l.selected < 0 || !l.items[l.selected].submenu) return;
    HMENU sub = l.items[l.selected].submenu;
    RECT item = l.places[l.selected];
    Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(l.selected, FALSE));
    PopupLayout layout = LayOutPopup(sub);
    POINT at;
    if (!l.window) {
      at = POINT{item.left, item.bottom};
    } else {
      // Overlapping the parent's frame; to the left when the right has no room.
      at = POINT{l.area.right - 3, item.top - 3};
      if (at.x + layout.size.cx > GetSystemMetrics(SM_CXSCREEN)) at.x = l.area.left - layout.size.cx + 3;
    }
    Show(sub, layout, OnScreen(at, layout.size));
    if (selectFirst) Select(levels_.size() - 1, Step(levels_.back(), 1), false);
  }

  // The popups above `level` closed, the top one first.
  void CloseAbove(size_t level) {
    while (!levels_.empty() && (level == size_t(-1) || levels_.size() - 1 > level)) {
      Level l = std::move(levels_.back());
      levels_.pop_back();
      if (!l.window) {
        levels_.push_back(std::move(l));  // the bar stays
        return;
      }
      DestroyWindow(l.window);
      Send(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), 0);
    }
  }

  // The item at `index` selected and chosen (a submenu opened instead).
  void Pick(size_t level, int index) {
    Select(level, index, false);
    if (levels_[level].items[index].submenu)
      Open(level, true);
    else
      Choose(level);
  }

  // The selected command chosen; a greyed one closes the menu unchosen.
  void Choose(size_t level) {
    const MenuItem &item = levels_[level].items[levels_[level].selected];
    if (Enabled(item)) command_ = item.id;
    End();
  }

  void MoveOnBar(int direction) {
    bool dropped = levels_.size() > 1;
    int next = Step(levels_[0], direction);
    if (next < 0 || next == levels_[0].selected) return;
    CloseAbove(0);
    Select(0, next, false);
    if (dropped) Open(0, true);
  }

  // The topmost open menu under a screen point and its item there (-1
  // for none); (-1, -1) outside every menu.
  std::pair<int, int> HitTest(POINT pt) {
    for (size_t i = levels_.size(); i-- > 0;) {
      const Level &l = levels_[i];
      if (!PtInRect(&l.area, pt)) continue;
      for (size_t k = 0; k < l.places.size(); ++k)
        if (PtInRect(&l.places[k], pt)) return {int(i), int(k)};
      return {int(i), -1};
    }
    return {-1, -1};
  }

  HWND owner_;
  Kind kind_;
  bool notify_;
  UINT flags_;
  size_t first_;  // the first popup's level
  HMENU top_ = nullptr;
  HWND system_ = nullptr;  // the window whose system menu is open
  std::vector<Level> levels_;
  UINT command_ = 0;
  bool done_ = false;
};

// What the hook (or script) says about a menu about to open: the command,
// 0 for none, nothing to leave it to the loop.
std::optional<UINT> AskForChoice(HMENU menu, HWND owner) {
  const UiHook *hook = CurrentUiHook();
  if (!hook || !hook->menu) return std::nullopt;
  return hook->menu(menu, owner);
}

}  // namespace

void PrepareSystemMenu(HWND hwnd) {
  HMENU menu = ExistingSystemMenu(hwnd);
  if (!menu) return;
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  bool minimized = IsIconic(hwnd), maximized = IsZoomed(hwnd);
  auto set = [&](UINT command, bool enabled) { EnableMenuItem(menu, command, enabled ? MF_ENABLED : MF_GRAYED); };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
}

UINT TrackWindowMenu(HWND hwnd, bool system, UINT command, int barItem, bool drop, bool byKey) {
  HMENU menu = system ? GetSystemMenu(hwnd, FALSE) : GetMenu(hwnd);
  if (!FindMenu(menu)) return 0;
  MenuLoop loop(hwnd, system ? MenuLoop::Kind::kSystem : MenuLoop::Kind::kBar, true, 0);
  POINT at{0, 0};
  if (system) {
    // Below the caption's icon.
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT in = FrameInsets(GetWindowLongW(hwnd, GWL_STYLE), GetWindowLongW(hwnd, GWL_EXSTYLE), false);
    at = POINT{window.left + in.left, window.top + in.top};
  }
  loop.Begin(menu, at);
  if (command) {
    loop.Drive(command);
  } else {
    if (!system) loop.StartOnBar(barItem, drop, byKey);
    loop.Run(AnswerTimeout());
  }
  JournalMenu(system ? "system" : "bar", hwnd, menu, loop.Command());
  if (loop.Command()) PostMessageW(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, loop.Command(), 0);
  return loop.Command();
}

bool ChooseFromWindowMenu(HWND hwnd, bool system, UINT command) {
  return command && TrackWindowMenu(hwnd, system, command, -1, false, false) == command;
}

void OpenMenuAt(HWND hwnd, bool system, POINT screen) {
  if (system) {
    if (GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU) TrackWindowMenu(hwnd, true, 0, -1, false, false);
    return;
  }
  RECT window;
  GetWindowRect(hwnd, &window);
  POINT inWindow{screen.x - window.left, screen.y - window.top};
  std::vector<MenuBarItem> items = MenuBarLayout(hwnd);
  for (size_t i = 0; i < items.size(); ++i)
    if (PtInRect(&items[i].rect, inWindow)) {
      TrackWindowMenu(hwnd, false, 0, int(i), true, false);
      return;
    }
}

void OpenMenuByKey(HWND hwnd, char16_t key) {
  bool hasBar = !MenuBarLayout(hwnd).empty();
  if (key == u' ' || (!key && !hasBar)) {
    if (GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU) TrackWindowMenu(hwnd, true, 0, -1, false, true);
    return;
  }
  if (!hasBar) return;
  if (!key) {
    TrackWindowMenu(hwnd, false, 0, 0, false, true);
    return;
  }
  std::vector<MenuBarItem> items = MenuBarLayout(hwnd);
  for (size_t i = 0; i < items.size(); ++i)
    if (Folded(Mnemonic(items[i].text)) == Folded(key)) {
      TrackWindowMenu(hwnd, false, 0, int(i), true, true);
      return;
    }
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS) {
  if (!FindMenu(menu)) return FALSE;
  if (!CheckWindow(hwnd)) return FALSE;
  bool system = FindMenu(menu)->systemOf != nullptr;
  MenuLoop loop(hwnd, MenuLoop::Kind::kPopup, !(flags & TPM_NONOTIFY), flags);
  loop.Begin(menu, POINT{x, y});
  std::optional<UINT> answer = AskForChoice(menu, hwnd);
  if (answer)
    loop.Drive(*answer);
  else
    loop.Run(AnswerTimeout());
  UINT chosen = loop.Command();
  JournalMenu("popup", hwnd, menu, chosen);
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (chosen) PostMessageW(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, chosen, 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT *) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}
