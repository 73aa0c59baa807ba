// The standard controls' classic look: push buttons (default, pushed,
// focused), check boxes, radio buttons, group boxes, statics (text,
// icons, bitmaps, rectangles, frames, etched lines), edits with their
// selection and caret, list boxes and combo boxes. Each asks its parent
// for its colours (WM_CTLCOLOR*) and draws with the brush and the text
// colours the parent gives.

#include <algorithm>

#include "quiv/user/controls.h"
#include "quiv/user/drawing.h"
#include "quiv/user/icons.h"

namespace quiv::user {

// Draws the standard controls into a DC the caller supplies, from state the caller passes in
// (ButtonLook, EditLook, ItemList) and from the window's own style and text. The usual order
// matters: ControlColor comes before text, because the parent may set the DC's colours while
// answering, and the font is selected before anything is measured. The former font and background
// mode are put back at the end. For edits, LayOutEdit splits the text into placed lines, and both
// PaintEdit and EditCharPoint work from such a layout, so text, selection and character positions
// agree.
QUIV_INTERNAL LRESULT DefaultCtlColor(HWND hwnd, UINT msg, HDC dc);

// The parent gets the DC and may set its text and background colours as well as return a brush, so
// call this before drawing text. The callers use the brush without deleting it.
HBRUSH ControlColor(HWND control, HDC dc, UINT msg) {
  HWND parent = GetParent(control);
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  // A parent that gives no brush leaves the system's colours.
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefaultCtlColor(control, msg, dc));
  return brush;
}

// Returns the font that was selected before; the caller must select it back when done. A control
// without a font of its own uses the system font.
HGDIOBJ SelectControlFont(HWND control, HDC dc) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  return SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
}

namespace {

std::u16string TextOf(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return {};
  // The text is copied under the lock, so drawing can go on without holding it.
  std::lock_guard<std::recursive_mutex> hold(WmLock());
  return w->text;
}

// Text as a disabled control shows it: shadow over a highlight one pixel
// down and right.
void DrawGrayText(HDC dc, const std::u16string &text, RECT r, UINT format) {
  COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  // Transparent mode keeps the second drawing from wiping out the first. The light copy goes down
  // first: for text at (10, 5) it lies at (11, 6), and the shadow copy then covers it where they
  // overlap.
  int mode = SetBkMode(dc, TRANSPARENT);
  RECT shifted = r;
  OffsetRect(&shifted, 1, 1);
  DrawTextWide(dc, text, &shifted, format, nullptr, nullptr);
  SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  DrawTextWide(dc, text, &r, format, nullptr, nullptr);
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
}

// Enabled text takes whatever text colour the DC has, so the caller sets it first; disabled text
// brings its own two colours.
void DrawLabel(HDC dc, const std::u16string &text, RECT r, UINT format, bool enabled) {
  if (enabled)
    DrawTextWide(dc, text, &r, format, nullptr, nullptr);
  else
    DrawGrayText(dc, text, r, format);
}

// The rectangle text takes with `format` inside `box`, aligned as asked.
RECT TextBox(HDC dc, const std::u16string &text, const RECT &box, UINT format) {
  // DT_CALCRECT draws nothing and only fits the rectangle to the text. The caller's font must
  // already be selected, or the size is that of another font.
  RECT calc = box;
  DrawTextWide(dc, text, &calc, format | DT_CALCRECT, nullptr, nullptr);
  int w = calc.right - calc.left, h = calc.bottom - calc.top;
  RECT r{box.left, box.top, box.left + w, box.top + h};
  // The text's size is kept and its box is moved: text 40 wide in a box 100 wide moves right by 30
  // when centred and by 60 when right-aligned.
  if (format & DT_CENTER) OffsetRect(&r, (box.right - box.left - w) / 2, 0);
  if (format & DT_RIGHT) OffsetRect(&r, box.right - box.left - w, 0);
  if (format & DT_VCENTER) OffsetRect(&r, 0, (box.bottom - box.top - h) / 2);
  if (format & DT_BOTTOM) OffsetRect(&r, 0, box.bottom - box.top - h);
  return r;
}

// A button's text alignment from its BS_ styles, with the default for its kind.
UINT ButtonFormat(DWORD style, bool push) {
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves both as the mask and as one of the
  // values. None of the bits set means no choice was made, and the kind's default applies.
  DWORD h = style & BS_CENTER;
  if (h == 0) h = push ? BS_CENTER : BS_LEFT;
  if (h == BS_CENTER)
    format |= DT_CENTER;
  else if (h == BS_RIGHT)
    format |= DT_RIGHT;
  // BS_VCENTER likewise combines BS_TOP and BS_BOTTOM. Top alignment adds no flag, since DT_TOP is
  // zero.
  DWORD v = style & BS_VCENTER;
  if (v == 0 || v == BS_VCENTER)
    format |= DT_VCENTER;
  else if (v == BS_BOTTOM)
    format |= DT_BOTTOM;
  return format;
}

void DrawImage(HDC dc, HANDLE image, WPARAM type, const RECT &box, bool centre) {
  if (!image) return;
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(image, sizeof bm, &bm)) return;
    // An image 16 wide in a box 40 wide starts 12 in. One larger than the box gets a negative
    // offset and spreads past both sides evenly; the drawing is not clipped to the box here.
    int x = centre ? box.left + (box.right - box.left - bm.bmWidth) / 2 : box.left;
    int y = centre ? box.top + (box.bottom - box.top - bm.bmHeight) / 2 : box.top;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, image);
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory DC before the DC goes, leaving it free to be selected
    // elsewhere.
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
  SIZE size{};
  if (!IconSize(static_cast<HICON>(image), &size)) return;
  int x = centre ? box.left + (box.right - box.left - size.cx) / 2 : box.left;
  int y = centre ? box.top + (box.bottom - box.top - size.cy) / 2 : box.top;
  // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size, which matches the size used
  // for centring.
  DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
}

void PaintPushButton(HWND hwnd, HDC dc, const ButtonLook &look, DWORD style, const RECT &client) {
  bool enabled = IsWindowEnabled(hwnd);
  bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // A checked push-like button stays down after the mouse is released.
  bool down = look.pushed || ((style & BS_PUSHLIKE) && look.check == BST_CHECKED);
  ControlColor(hwnd, dc, WM_CTLCOLORBTN);  // push buttons keep the system's colours
  RECT r = client;
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (look.pushed && !(style & BS_PUSHLIKE)) {
    // Pressed: a flat shadow frame inside the black one.
    if (!isDefault) {
      // A default button already has its black frame from above, so only the other kinds draw one
      // here.
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&r, -1, -1);
    }
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
    FillSysColor(dc, r, COLOR_BTNFACE);
  } else {
    DrawFrameControl(dc, &r, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0) | ((style & BS_FLAT) ? DFCS_FLAT : 0) | DFCS_ADJUSTRECT);
  }
  // The content is measured from the client area, not from the shrunken frame, so a label does not
  // move when its button becomes the default. While down it moves one pixel right and down.
  RECT content = client;
  InflateRect(&content, -4, -4);
  if (down) OffsetRect(&content, 1, 1);
  if (style & (BS_BITMAP | BS_ICON)) {
    DrawImage(dc, look.image, look.imageType, content, true);
  } else {
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF color = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(dc, TextOf(hwnd), content, ButtonFormat(style, true), enabled);
    SetTextColor(dc, color);
    SetBkMode(dc, mode);
  }
  // DrawFocusRect inverts pixels, and drawing it twice would erase it, so it comes after the face
  // has been painted anew. A default button's goes one pixel further in, to allow for its extra
  // frame.
  if (look.focused) {
    RECT focus = client;
    InflateRect(&focus, isDefault ? -4 : -3, isDefault ? -4 : -3);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, const ButtonLook &look, DWORD style, const RECT &client, bool radio) {
  bool enabled = IsWindowEnabled(hwnd);
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, brush);
  constexpr int kBox = 13;
  bool leftText = (style & BS_LEFTTEXT) != 0;
  // The box is centred in height: in a client area 21 high, its 13 pixels start 4 down.
  int top = client.top + (client.bottom - client.top - kBox) / 2;
  RECT box = leftText ? RECT{client.right - kBox, top, client.right, top + kBox}
                      : RECT{client.left, top, client.left + kBox, top + kBox};
  // An indeterminate box uses the three-state look with the checked flag added below; for a radio
  // button any check value but unchecked shows the dot.
  UINT state = radio ? DFCS_BUTTONRADIO : (look.check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
  if (look.check != BST_UNCHECKED) state |= DFCS_CHECKED;
  if (look.pushed) state |= DFCS_PUSHED;
  if (!enabled) state |= DFCS_INACTIVE;
  if (style & BS_FLAT) state |= DFCS_FLAT;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  // The label takes what is left beside the box after a gap of 4. In a client area 100 wide it
  // runs from 17 to 100, or from 0 to 83 with the box on the right.
  RECT label = leftText ? RECT{client.left, client.top, box.left - 4, client.bottom}
                        : RECT{box.right + 4, client.top, client.right, client.bottom};
  std::u16string text = TextOf(hwnd);
  UINT format = ButtonFormat(style, false);
  int mode = SetBkMode(dc, TRANSPARENT);
  DrawLabel(dc, text, label, format, enabled);
  SetBkMode(dc, mode);
  // The focus rectangle goes round the text rather than the whole control, so a button without
  // text shows none. It is cut to the client area because the text may fill or exceed it.
  if (look.focused && !text.empty()) {
    RECT focus = TextBox(dc, text, label, format);
    InflateRect(&focus, 1, 1);
    IntersectRect(&focus, &focus, &client);
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, DWORD style, const RECT &client) {
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  std::u16string text = TextOf(hwnd);
  RECT frame = client;
  // The frame starts half a line down so that its top edge runs through the middle of the title:
  // with text 16 high, the line lies at 8. The metrics depend on the font PaintButton selected.
  frame.top += tm.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT | ((style & BS_FLAT) ? BF_FLAT | BF_MONO : 0));
  if (text.empty()) return;
  // The title sits on the top line, with a little of the background round it.
  RECT title{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
  RECT box = TextBox(dc, text, title, DT_SINGLELINE | DT_LEFT);
  box.left -= 1;
  box.right += 1;
  // Clears the etched line behind the title. The inside of the frame is not filled, as a group box
  // usually has sibling controls within it.
  FillRect(dc, &box, brush);
  int mode = SetBkMode(dc, TRANSPARENT);
  DrawLabel(dc, text, title, DT_SINGLELINE | DT_LEFT, IsWindowEnabled(hwnd));
  SetBkMode(dc, mode);
}

}  // namespace

// Selects the font once for all the kinds and puts the former one back at the end, so the helpers
// must be called from here or with a font already selected.
void PaintButton(HWND hwnd, HDC dc, const ButtonLook &look) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectControlFont(hwnd, dc);
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      // A push-like check box or radio button keeps its check but is drawn as a push button, with
      // the checked state shown as down.
      if (style & BS_PUSHLIKE)
        PaintPushButton(hwnd, dc, look, style, client);
      else
        PaintCheckOrRadio(hwnd, dc, look, style, client, false);
      break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      if (style & BS_PUSHLIKE)
        PaintPushButton(hwnd, dc, look, style, client);
      else
        PaintCheckOrRadio(hwnd, dc, look, style, client, true);
      break;
    case BS_GROUPBOX:
      PaintGroupBox(hwnd, dc, style, client);
      break;
    default:
      PaintPushButton(hwnd, dc, look, style, client);
      break;
  }
  SelectObject(dc, oldFont);
}

void PaintStatic(HWND hwnd, HDC dc, HANDLE image, WPARAM imageType) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD kind = style & SS_TYPEMASK;
  switch (kind) {
    // Rectangles, frames and etched lines use system colours and return early, so the parent is
    // not asked for a colour for them.
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      FillSysColor(dc, client, kind == SS_BLACKRECT ? COLOR_3DDKSHADOW : kind == SS_GRAYRECT ? COLOR_3DSHADOW : COLOR_3DHILIGHT);
      return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
      FrameRect(dc, &client,
                GetSysColorBrush(kind == SS_BLACKFRAME  ? COLOR_3DDKSHADOW
                                 : kind == SS_GRAYFRAME ? COLOR_3DSHADOW
                                                        : COLOR_3DHILIGHT));
      return;
    case SS_ETCHEDHORZ:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP);
      return;
    case SS_ETCHEDVERT:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT);
      return;
    case SS_ETCHEDFRAME:
      DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
      return;
    default:
      break;
  }
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  if (kind == SS_ICON || kind == SS_BITMAP) {
    FillRect(dc, &client, brush);
    // An icon static is drawn as an icon whatever type the caller passes; a bitmap static goes by
    // that type. Without SS_CENTERIMAGE the image sits in the top left corner.
    DrawImage(dc, image, kind == SS_ICON ? IMAGE_ICON : imageType, client, (style & SS_CENTERIMAGE) != 0);
    return;
  }
  // Kinds that are neither pictures nor text draw nothing further here.
  if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP) return;
  if (kind != SS_SIMPLE) FillRect(dc, &client, brush);
  UINT format = DT_EXPANDTABS;
  if (kind == SS_CENTER) format |= DT_CENTER;
  if (kind == SS_RIGHT) format |= DT_RIGHT;
  if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP)
    format |= DT_SINGLELINE;
  else
    format |= DT_WORDBREAK;
  // DT_VCENTER works on a single line only, so word breaking is taken out when the text is to be
  // centred in height.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // SS_WORDELLIPSIS is the other two ellipsis styles combined, so it is the mask as well as a
  // value. Any ellipsis makes the text a single line.
  switch (style & SS_WORDELLIPSIS) {
    case SS_ENDELLIPSIS:
      format |= DT_END_ELLIPSIS | DT_SINGLELINE;
      break;
    case SS_PATHELLIPSIS:
      format |= DT_PATH_ELLIPSIS | DT_SINGLELINE;
      break;
    case SS_WORDELLIPSIS:
      format |= DT_WORD_ELLIPSIS | DT_SINGLELINE;
      break;
    default:
      break;
  }
  HGDIOBJ oldFont = SelectControlFont(hwnd, dc);
  int mode = SetBkMode(dc, TRANSPARENT);
  DrawLabel(dc, TextOf(hwnd), client, format, IsWindowEnabled(hwnd));
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

// Gives each line its start, length and position. The edit's font must already be selected in dc,
// since widths and line height are measured with it. Line lengths leave out the line break
// characters, while starts index into the whole shown text. There is at least one line, even for
// empty text, so callers may index the list without testing it.
EditLayout LayOutEdit(HWND hwnd, HDC dc, const EditLook &look) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  EditLayout out;
  GetClientRect(hwnd, &out.area);
  InflateRect(&out.area, -1, 0);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // A height of at least 1 keeps lines from all landing on the same row if the metrics give
  // nothing.
  out.lineHeight = std::max<int>(1, tm.tmHeight);
  const std::u16string &s = look.shown;
  int width = out.area.right - out.area.left;
  auto extent = [&](size_t from, size_t count) {
    SIZE size{0, 0};
    if (count) GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(s.data() + from), int(count), &size);
    return int(size.cx);
  };
  bool multiline = (style & ES_MULTILINE) != 0;
  // Lines wrap only in a multiline edit that cannot scroll sideways; otherwise they run on past
  // the right edge.
  bool wrap = multiline && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
  size_t at = 0;
  do {
    size_t end = multiline ? s.find(u'\n', at) : std::u16string::npos;
    size_t hard = end == std::u16string::npos ? s.size() : end;
    // A carriage return before the line feed is left out of the line. For "ab\r\ncd", end is 3 and
    // stop is 2, which gives a line at 0 of length 2, then one at 4 of length 2.
    size_t stop = hard > at && s[hard - 1] == u'\r' && end != std::u16string::npos ? hard - 1 : hard;
    // Words that do not fit go to the next line; a word wider than the
    // line is cut where it must be.
    while (wrap && stop > at && extent(at, stop - at) > width) {
      // Starting with one character taken makes each pass move forward, even when the edit is
      // narrower than a single character.
      size_t fit = at + 1;
      while (fit < stop && extent(at, fit + 1 - at) <= width) ++fit;
      size_t cut = fit;
      // Looks back from the last character that fits for a space, which stays at the end of its
      // line. For "one two" with room for five characters, fit is 5 and cut is 4, giving "one "
      // and "two". Without a space, cut stays at fit and the word is split.
      for (size_t k = fit; k > at; --k)
        if (s[k - 1] == u' ') {
          cut = k;
          break;
        }
      out.lines.push_back(EditLine{at, cut - at});
      at = cut;
    }
    out.lines.push_back(EditLine{at, stop - at});
    // Stepping past the end stops the loop after the last line. Text that ends in a line feed
    // leaves at equal to the size, so one more, empty line follows and the caret has a place
    // there.
    at = end == std::u16string::npos ? s.size() + 1 : end + 1;
  } while (at <= s.size());
  // The first visible line is held within the lines there are, so a scroll position left from
  // longer text still shows something.
  out.first = multiline ? std::clamp(look.firstLine, 0, int(out.lines.size()) - 1) : 0;
  // A single line is centred in height: 16 in an area of 20 starts 2 down. Text taller than the
  // area starts at its top.
  int top = multiline ? out.area.top : out.area.top + std::max<int>(0, (out.area.bottom - out.area.top - out.lineHeight) / 2);
  for (size_t i = 0; i < out.lines.size(); ++i) {
    const EditLine &line = out.lines[i];
    int full = extent(line.start, line.length);
    int x = out.area.left;
    if (style & ES_CENTER)
      x += (width - full) / 2;
    else if (style & ES_RIGHT)
      x += width - full;
    // A single line moves left to keep the caret in sight (ES_AUTOHSCROLL).
    if (!multiline && (style & ES_AUTOHSCROLL)) {
      // The caret is taken to be at selEnd. If the text before it is 120 wide and the area 100,
      // the line moves 20 to the left and the caret ends at the right edge.
      int caret = extent(0, std::min<size_t>(look.selEnd, s.size()));
      if (caret > width) x -= caret - width;
    }
    out.lines[i].x = x;
    out.lines[i].y = top + (int(i) - out.first) * out.lineHeight;
  }
  return out;
}

// Finds the last line that starts at or before index. At a wrap the later line wins: with lines
// starting at 0 and 4, index 4 is on the second. An index past the text gives the last line.
size_t EditLineOf(const EditLayout &layout, DWORD index) {
  size_t line = 0;
  while (line + 1 < layout.lines.size() && layout.lines[line + 1].start <= index) ++line;
  return line;
}

namespace {

// Where a character starts on a given line.
int XOnLine(HDC dc, const EditLine &line, const std::u16string &shown, DWORD index) {
  // The count is held between zero and the line's length. In "ab\r\ncd", index 3 on the first line
  // counts 2, the end of "ab", and index 1 on the second line counts 0, its start.
  size_t count = std::min<size_t>(std::min<size_t>(index, shown.size()) - std::min<size_t>(line.start, index), line.length);
  SIZE size{0, 0};
  if (count) GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(shown.data() + line.start), int(count), &size);
  return line.x + size.cx;
}

}  // namespace

// Gives the top left corner of the character. The DC needs the same font the layout was made with,
// or the widths will not match the line positions.
POINT EditCharPoint(HDC dc, const EditLayout &layout, const std::u16string &shown, DWORD index) {
  const EditLine &line = layout.lines[EditLineOf(layout, index)];
  return POINT{XOnLine(dc, line, shown, index), line.y};
}

void PaintEdit(HWND hwnd, HDC dc, const EditLook &look) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd);
  // Read-only and disabled edits take the static colours, as on Windows.
  UINT msg = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HBRUSH brush = ControlColor(hwnd, dc, msg);
  FillRect(dc, &client, brush);
  HGDIOBJ oldFont = SelectControlFont(hwnd, dc);
  int mode = SetBkMode(dc, TRANSPARENT);
  // Comes after ControlColor so that the grey replaces any text colour the parent has set.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  EditLayout layout = LayOutEdit(hwnd, dc, look);
  const std::u16string &s = look.shown;
  // The selection may have been made backwards, with selEnd before selStart, so the two are put in
  // order first.
  DWORD from = std::min(look.selStart, look.selEnd), to = std::max(look.selStart, look.selEnd);
  // Without the focus the selection is hidden unless ES_NOHIDESEL asks for it; an empty one shows
  // nothing.
  bool showSelection = from < to && (look.focused || (style & ES_NOHIDESEL));
  for (const EditLine &line : layout.lines) {
    // Skips lines wholly above or below the client area; one partly in view is drawn and clipped.
    if (line.y + layout.lineHeight <= client.top || line.y >= client.bottom) continue;
    const char16_t *text = s.data() + line.start;
    ExtTextOutW(dc, line.x, line.y, ETO_CLIPPED, &client, reinterpret_cast<LPCWSTR>(text), UINT(line.length), nullptr);
    size_t lineEnd = line.start + line.length;
    if (!showSelection || to <= line.start || from >= lineEnd + ((style & ES_MULTILINE) ? 0 : 1)) continue;
    // The selection in the highlight colours over the text.
    DWORD a = std::max<DWORD>(from, DWORD(line.start)), b = std::min<DWORD>(to, DWORD(lineEnd));
    // Each line paints its own share of the selection. With lines covering 0 to 4 and 4 to 7, a
    // selection from 2 to 6 is drawn as 2 to 4 and then 4 to 6. A line with no selected character
    // is passed over.
    if (a >= b) continue;
    // Both edges are measured from the start of the line, so the highlighted text lands on the
    // plain text already drawn.
    int left = XOnLine(dc, line, s, a), right = XOnLine(dc, line, s, b);
    RECT sel{left, line.y, right, line.y + layout.lineHeight};
    IntersectRect(&sel, &sel, &client);
    FillSysColor(dc, sel, COLOR_HIGHLIGHT);
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOutW(dc, left, line.y, ETO_CLIPPED, &sel, reinterpret_cast<LPCWSTR>(s.data() + a), UINT(b - a), nullptr);
    SetTextColor(dc, old);
  }
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

// Draws items downwards from index top; the caller has already filled the background and selected
// the font and colours. Owner-drawn items are left to the parent, one WM_DRAWITEM each.
void PaintListItems(HWND hwnd, HDC dc, const ItemList &list, const RECT &area, int top, int itemHeight, bool focused,
                    bool combo) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  bool ownerDraw = combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
                         : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  bool enabled = IsWindowEnabled(hwnd);
  int y = area.top;
  // A negative top counts as 0. An item that starts inside the area is drawn even if it ends below
  // it: with items 16 high in an area of 50, the fourth starts at 48 and is still drawn.
  for (int i = std::max(0, top); i < int(list.items.size()) && y < area.bottom; ++i) {
    const ListItem &item = list.items[size_t(i)];
    // An item's own height comes before the common one; 0 means it has none.
    int height = item.height ? item.height : itemHeight;
    RECT r{area.left, y, area.right, y + height};
    y += height;
    bool selected = item.selected;
    // The caret item is separate from the selection, so an item may have the focus rectangle
    // without being highlighted.
    bool caret = focused && i == list.current;
    if (ownerDraw) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
      dis.CtlID = UINT(GetDlgCtrlID(hwnd));
      dis.itemID = UINT(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = item.data;
      // The parent draws the selection and focus too, as told by itemState, so the code below is
      // skipped for such items.
      SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    COLORREF oldText = 0;
    if (selected) {
      FillSysColor(dc, r, COLOR_HIGHLIGHT);
      oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT text = r;
    text.left += 2;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
    DrawTextWide(dc, item.text, &text, format, nullptr, nullptr);
    // Puts back the colour in force before the highlight, so that the next unselected item does
    // not come out in the highlight text colour.
    if (selected) SetTextColor(dc, oldText);
    if (caret) DrawFocusRect(dc, &r);
  }
}

void PaintListBox(HWND hwnd, HDC dc, const ItemList &list, int top, int itemHeight, bool focused) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The colour query comes first because its brush fills the background and the text colour set by
  // the parent is used for the unselected items.
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &client, brush);
  HGDIOBJ oldFont = SelectControlFont(hwnd, dc);
  int mode = SetBkMode(dc, TRANSPARENT);
  PaintListItems(hwnd, dc, list, client, top, itemHeight, focused, false);
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

// An item 16 high gives a field 24 high. PaintComboBox uses this to find where the field ends and
// a simple combo box's list begins.
int ComboFieldHeight(HWND hwnd, int itemHeight) {
  (void)hwnd;
  return itemHeight + 8;  // the item and the sunken edge round it
}

void PaintComboBox(HWND hwnd, HDC dc, const ItemList &list, int itemHeight, bool focused, bool dropped) {
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  // The low two bits hold the combo box's kind as a number: simple 1, drop-down 2, drop-down list
  // 3.
  DWORD kind = style & 3;
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd);
  HGDIOBJ oldFont = SelectControlFont(hwnd, dc);
  int mode = SetBkMode(dc, TRANSPARENT);
  RECT field{client.left, client.top, client.right, client.top + ComboFieldHeight(hwnd, itemHeight)};
  if (field.bottom > client.bottom) field.bottom = client.bottom;
  // The drop-down list's field takes the list colours; the typed field the edit's.
  HBRUSH brush = ControlColor(hwnd, dc, kind == CBS_DROPDOWNLIST ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
  FillRect(dc, &field, brush);
  RECT inside = field;
  // BF_ADJUST shrinks the rectangle to the space within the edge, so the arrow button and the text
  // do not cover it.
  DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (kind != CBS_SIMPLE) {
    int button = GetSystemMetrics(SM_CXVSCROLL);
    RECT arrow{inside.right - button, inside.top, inside.right, inside.bottom};
    DrawFrameControl(dc, &arrow, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (enabled ? 0 : DFCS_INACTIVE) | (dropped ? DFCS_PUSHED | DFCS_FLAT : 0));
    // The text area ends where the arrow button begins.
    inside.right = arrow.left;
  }
  std::u16string text;
  {
    WindowRef w = FindWindowRef(hwnd);
    // The inner block lets go of the lock before any drawing or any message to the parent.
    std::lock_guard<std::recursive_mutex> hold(WmLock());
    if (w) text = w->text;
  }
  RECT item = inside;
  InflateRect(&item, -1, -1);
  bool ownerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  // Only the drop-down list's field is drawn by the parent; the kinds with a typed field show
  // their text even when their items are owner-drawn.
  if (ownerDraw && kind == CBS_DROPDOWNLIST) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemID = UINT(list.current);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = item;
    // Without a valid current item the parent gets 0 as the item's data; a current of -1 reaches
    // it as itemID 0xFFFFFFFF.
    dis.itemData = list.Valid(list.current) ? list.items[size_t(list.current)].data : 0;
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  } else {
    // The field is highlighted only while the list is closed.
    bool highlight = focused && kind == CBS_DROPDOWNLIST && !dropped;
    if (highlight) FillSysColor(dc, item, COLOR_HIGHLIGHT);
    COLORREF old = SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT label = item;
    label.left += 1;
    DrawTextWide(dc, text, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, nullptr, nullptr);
    SetTextColor(dc, old);
    if (highlight) DrawFocusRect(dc, &item);
  }
  if (kind == CBS_SIMPLE && field.bottom < client.bottom) {
    // The simple combo box's list lies under its field.
    RECT listArea{client.left, field.bottom, client.right, client.bottom};
    // The list part has its own colour query, since the field above was filled with the edit's
    // colours.
    FillRect(dc, &listArea, ControlColor(hwnd, dc, WM_CTLCOLORLISTBOX));
    DrawEdge(dc, &listArea, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // The list is drawn from its first item and without a focus rectangle, inside the edge that
    // BF_ADJUST has just taken off.
    PaintListItems(hwnd, dc, list, listArea, 0, itemHeight, false, true);
  }
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

}  // namespace quiv::user
