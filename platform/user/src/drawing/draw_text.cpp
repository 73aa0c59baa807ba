// DrawText and DrawTextEx: text laid out in a rectangle over GDI's text
// calls. Lines end at CR, LF and CR LF (unless DT_SINGLELINE) and, with
// DT_WORDBREAK, at the blank before a word that would not fit; tabs expand
// to stops; '&' marks the character to underline; a line too wide can end
// in "..." or lose the middle of its path; DT_CALCRECT measures only.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/drawing.h"

namespace quiv::user {

namespace {

constexpr char16_t kEllipsis[] = u"...";

struct TextFormat {
  UINT flags = 0;
  int tabWidth = 0;  // pixels between stops
  int lineHeight = 0;
  int ascent = 0;
};

// The text as drawn: prefixes taken out, and where each underline goes.
struct DisplayText {
  std::u16string text;
  std::vector<bool> underline;  // per character of text
};

DisplayText StripPrefixes(std::u16string_view in, UINT flags) {
  DisplayText out;
  out.text.reserve(in.size());
  bool prefixes = !(flags & DT_NOPREFIX);
  bool marks = prefixes && !(flags & DT_HIDEPREFIX);
  for (size_t i = 0; i < in.size(); ++i) {
    if (prefixes && in[i] == u'&') {
      if (i + 1 < in.size() && in[i + 1] == u'&') {
        out.text.push_back(u'&');
        out.underline.push_back(false);
        ++i;
        continue;
      }
      if (i + 1 < in.size() && in[i + 1] != u'\r' && in[i + 1] != u'\n') {
        out.text.push_back(in[i + 1]);
        out.underline.push_back(marks);
        ++i;
      }
      continue;
    }
    out.text.push_back(in[i]);
    out.underline.push_back(false);
  }
  return out;
}

// Where each character of a line ends, from the line's start, tabs taken
// to their stops when DT_EXPANDTABS.
std::vector<int> CharEnds(HDC dc, std::u16string_view line, const TextFormat &format) {
  std::vector<int> ends(line.size());
  bool tabs = (format.flags & DT_EXPANDTABS) && format.tabWidth > 0;
  int x = 0;
  size_t start = 0;
  while (start < line.size()) {
    size_t stop = tabs ? line.find(u'\t', start) : std::u16string_view::npos;
    if (stop == std::u16string_view::npos) stop = line.size();
    if (stop > start) {
      std::vector<INT> dx(stop - start);
      SIZE size{};
      int fit = 0;
      GetTextExtentExPointW(dc, reinterpret_cast<LPCWSTR>(line.data() + start), int(stop - start), 0, &fit, dx.data(), &size);
      for (size_t i = start; i < stop; ++i) ends[i] = x + dx[i - start];
      x += size.cx;
    }
    if (stop < line.size()) {
      x = (x / format.tabWidth + 1) * format.tabWidth;
      ends[stop] = x;
      ++stop;
    }
    start = stop;
  }
  return ends;
}

int Width(HDC dc, std::u16string_view text, const TextFormat &format) {
  if (text.empty()) return 0;
  return CharEnds(dc, text, format).back();
}

// The longest start of `text` that fits in `width` with "..." after it.
std::u16string EndEllipsis(HDC dc, std::u16string_view text, int width, const TextFormat &format) {
  int dots = Width(dc, kEllipsis, format);
  std::vector<int> ends = CharEnds(dc, text, format);
  size_t keep = 0;
  while (keep < text.size() && ends[keep] + dots <= width) ++keep;
  return std::u16string(text.substr(0, keep)) + kEllipsis;
}

// A path keeps what follows its last backslash and loses the end of what
// comes before it.
std::u16string PathEllipsis(HDC dc, std::u16string_view text, int width, const TextFormat &format) {
  size_t slash = text.rfind(u'\\');
  if (slash == std::u16string_view::npos) return EndEllipsis(dc, text, width, format);
  std::u16string tail = std::u16string(kEllipsis) + std::u16string(text.substr(slash));
  int tailWidth = Width(dc, tail, format);
  if (tailWidth > width) return EndEllipsis(dc, tail, width, format);
  std::vector<int> ends = CharEnds(dc, text.substr(0, slash), format);
  size_t keep = 0;
  while (keep < slash && ends[keep] + tailWidth <= width) ++keep;
  return std::u16string(text.substr(0, keep)) + tail;
}

struct Line {
  size_t start = 0;  // in the display text
  std::u16string text;
  int width = 0;
  bool shortened = false;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Breaks one paragraph (a run without line ends) into lines of `width`.
// A line breaks at the first blank after a word, and that blank must fit
// on the line too; the last word of the paragraph needs room for itself
// only. Further blanks at a break are dropped. The paragraph is measured
// once; only expanded tabs, whose stops count from each line's start,
// make each line be measured on its own.
void BreakParagraph(HDC dc, const std::u16string &all, size_t from, size_t to, int width, const TextFormat &format,
                    std::vector<Line> *lines) {
  bool left = !(format.flags & (DT_CENTER | DT_RIGHT));
  std::u16string_view paragraph(all.data() + from, to - from);
  bool tabs = (format.flags & DT_EXPANDTABS) && paragraph.find(u'\t') != std::u16string_view::npos;
  std::vector<int> ends = tabs ? std::vector<int>() : CharEnds(dc, paragraph, format);
  size_t start = from;
  do {
    std::u16string_view rest(all.data() + start, to - start);
    // Where the i-th character of the rest ends, from the line's start.
    size_t offset = start - from;
    int base = offset ? ends.empty() ? 0 : ends[offset - 1] : 0;
    if (tabs) {
      ends = CharEnds(dc, rest, format);
      offset = 0;
      base = 0;
    }
    auto end = [&](size_t i) { return ends[offset + i] - base; };
    size_t last = rest.size();
    while (last > 0 && IsBlank(rest[last - 1])) --last;
    if (last == 0 || end(last - 1) <= width) {
      lines->push_back(Line{start, std::u16string(rest), last ? end(last - 1) : 0});
      return;
    }
    size_t cut = 0;  // the blank the line breaks at
    for (size_t i = 1; i < rest.size() && end(i) <= width; ++i)
      if (IsBlank(rest[i]) && !IsBlank(rest[i - 1])) cut = i;
    size_t shown, widthTo;
    if (cut) {
      shown = cut;
      widthTo = left ? cut + 1 : cut;
    } else if (format.flags & DT_EDITCONTROL) {
      // A word wider than the line breaks where the line ends.
      size_t fit = 0;
      while (fit < rest.size() && end(fit) <= width) ++fit;
      shown = widthTo = std::max<size_t>(fit, 1);
    } else {
      // A word wider than the line stays whole.
      shown = 0;
      while (shown < rest.size() && (shown == 0 || !IsBlank(rest[shown]))) ++shown;
      widthTo = shown;
    }
    size_t next = shown;
    while (next < rest.size() && IsBlank(rest[next])) ++next;
    lines->push_back(Line{start, std::u16string(rest.substr(0, shown)), widthTo ? end(widthTo - 1) : 0});
    start += next;
  } while (start < to);
}

std::vector<Line> LayOut(HDC dc, const std::u16string &text, int width, const TextFormat &format) {
  std::vector<Line> lines;
  UINT flags = format.flags;
  if (text.empty() && !(flags & DT_SINGLELINE)) return lines;
  size_t pos = 0;
  while (true) {
    size_t end = text.size();
    if (!(flags & DT_SINGLELINE)) {
      size_t eol = text.find_first_of(u"\r\n", pos);
      if (eol != std::u16string::npos) end = eol;
    }
    if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE) && end > pos) {
      BreakParagraph(dc, text, pos, end, width, format, &lines);
    } else {
      Line line{pos, text.substr(pos, end - pos), 0};
      line.width = Width(dc, line.text, format);
      if (line.width > width && (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        line.text =
            (flags & DT_PATH_ELLIPSIS) ? PathEllipsis(dc, line.text, width, format) : EndEllipsis(dc, line.text, width, format);
        line.width = Width(dc, line.text, format);
        line.shortened = true;
      }
      lines.push_back(std::move(line));
    }
    if (end >= text.size()) break;
    pos = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    if (pos >= text.size()) break;  // a line end at the very end starts no line
  }
  return lines;
}

// Draws a line's text, each tab-separated part at its stop. The line is
// measured again only for its tab stops or its underline.
void DrawLine(HDC dc, int x, int y, const Line &line, const TextFormat &format, const RECT *clip,
              const std::vector<bool> &underline) {
  UINT options = clip ? ETO_CLIPPED : 0;
  bool tabs = (format.flags & DT_EXPANDTABS) && format.tabWidth > 0 && line.text.find(u'\t') != std::u16string::npos;
  // The last marked character of the line is underlined.
  int marked = -1;
  if (!line.shortened)
    for (size_t i = 0; i < line.text.size() && line.start + i < underline.size(); ++i)
      if (underline[line.start + i]) marked = int(i);
  std::vector<int> ends = tabs || marked >= 0 ? CharEnds(dc, line.text, format) : std::vector<int>();
  if (!(format.flags & DT_PREFIXONLY)) {
    size_t start = 0;
    while (start < line.text.size()) {
      size_t stop = tabs ? line.text.find(u'\t', start) : std::u16string::npos;
      if (stop == std::u16string::npos) stop = line.text.size();
      int at = start ? ends[start - 1] : 0;
      if (stop > start)
        ExtTextOutW(dc, x + at, y, options, clip, reinterpret_cast<LPCWSTR>(line.text.data() + start), UINT(stop - start),
                    nullptr);
      start = stop + 1;
    }
  }
  if (marked < 0) return;
  RECT bar{x + (marked ? ends[marked - 1] : 0), y + format.ascent + 1, x + ends[marked], y + format.ascent + 2};
  if (clip && !IntersectRect(&bar, &bar, clip)) return;
  HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
  FillRect(dc, &bar, ink);
  DeleteObject(ink);
}

}  // namespace

int DrawTextWide(HDC dc, std::u16string_view input, RECT *rect, UINT flags, DRAWTEXTPARAMS *params, std::u16string *modified) {
  if (!dc || !rect) return 0;
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(dc, &tm)) return 0;
  TextFormat format;
  int tabChars = 8;
  if (flags & DT_TABSTOP) {
    tabChars = (flags >> 8) & 0xFF;
    flags &= ~0xFF00u;  // those bits were the tab length
  }
  if (params && params->iTabLength > 0) tabChars = params->iTabLength;
  format.flags = flags;
  format.tabWidth = tabChars * tm.tmAveCharWidth;
  format.lineHeight = tm.tmHeight + ((flags & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  format.ascent = tm.tmAscent;

  RECT box = *rect;
  if (params) {
    box.left += params->iLeftMargin;
    box.right -= params->iRightMargin;
  }
  int width = box.right - box.left;
  DisplayText display = StripPrefixes(input, flags);
  std::vector<Line> lines = LayOut(dc, display.text, width, format);
  if (modified && lines.size() == 1 && lines[0].shortened) *modified = lines[0].text;

  int top = box.top;
  if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER))
    top = box.top + (box.bottom - box.top - format.lineHeight) / 2;
  else if ((flags & DT_SINGLELINE) && (flags & DT_BOTTOM))
    top = box.bottom - format.lineHeight;

  int maxWidth = 0;
  if (flags & DT_CALCRECT) {
    for (const Line &line : lines) maxWidth = std::max(maxWidth, line.width);
  } else {
    UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    const RECT *clip = (flags & DT_NOCLIP) ? nullptr : rect;
    int y = top;
    for (const Line &line : lines) {
      int x = box.left;
      if (flags & DT_CENTER)
        x = box.left + (width - line.width) / 2;
      else if (flags & DT_RIGHT)
        x = box.right - line.width;
      DrawLine(dc, x, y, line, format, clip, display.underline);
      y += format.lineHeight;
    }
    SetTextAlign(dc, align);
  }
  // An empty text still takes a line's height, though it draws nothing.
  int height = int(lines.size()) * format.lineHeight;
  int returned = lines.empty() ? format.lineHeight : top + height - rect->top;
  if (flags & DT_CALCRECT) {
    rect->right = rect->left + maxWidth + (params ? params->iLeftMargin + params->iRightMargin : 0);
    rect->bottom = rect->top + ((flags & DT_SINGLELINE) ? format.lineHeight : height);
  }
  if (params) params->uiLengthDrawn = UINT(input.size());
  return returned;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

namespace {

template <typename C>
size_t CountOf(const C *text, int count) {
  if (count >= 0) return size_t(count);
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

int DrawW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT flags, LPDRAWTEXTPARAMS params) {
  if (!text) return 0;
  const char16_t *chars = reinterpret_cast<const char16_t *>(text);
  size_t n = CountOf(chars, count);
  std::u16string modified;
  bool modify = (flags & DT_MODIFYSTRING) && (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS));
  int result = DrawTextWide(dc, std::u16string_view(chars, n), rect, flags, params, modify ? &modified : nullptr);
  if (!modified.empty()) {
    memcpy(text, modified.data(), modified.size() * sizeof(char16_t));
    text[modified.size()] = 0;
  }
  return result;
}

int DrawA(HDC dc, LPSTR text, int count, LPRECT rect, UINT flags, LPDRAWTEXTPARAMS params) {
  if (!text) return 0;
  size_t n = CountOf(text, count);
  std::u16string wide = Utf16FromAnsi(std::string_view(text, n));
  std::u16string modified;
  bool modify = (flags & DT_MODIFYSTRING) && (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS));
  int result = DrawTextWide(dc, wide, rect, flags, params, modify ? &modified : nullptr);
  if (params) params->uiLengthDrawn = UINT(n);
  if (!modified.empty()) {
    std::string ansi = AnsiFromUtf16(modified);
    memcpy(text, ansi.data(), ansi.size());
    text[ansi.size()] = 0;
  }
  return result;
}

}  // namespace

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT flags) {
  // Only DT_MODIFYSTRING writes, and the caller who asks for it hands a
  // writable buffer.
  return DrawW(dc, const_cast<LPWSTR>(text), count, rect, flags, nullptr);
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT flags) {
  return DrawA(dc, const_cast<LPSTR>(text), count, rect, flags, nullptr);
}

int WINAPI DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT flags, LPDRAWTEXTPARAMS params) {
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return Fail(ERROR_INVALID_PARAMETER, 0);
  return DrawW(dc, text, count, rect, flags, params);
}

int WINAPI DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT flags, LPDRAWTEXTPARAMS params) {
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return Fail(ERROR_INVALID_PARAMETER, 0);
  return DrawA(dc, text, count, rect, flags, params);
}
