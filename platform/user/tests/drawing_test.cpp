// The window manager's drawing calls: DrawEdge and DrawFrameControl
// compared pixel by pixel with pictures recorded on the Win32 oracle,
// DrawText's layout compared with the oracle's measurements, and the
// focus rectangle.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "test_machine.h"

namespace {

// The canvas colour must differ from the system colours that get drawn, because Picture() tests
// for it first and would show an equal colour as '.'. It must not be black either, since InkBox
// counts black pixels as text.
constexpr COLORREF kCanvas = RGB(1, 2, 3);

// A memory DC over a screen-format bitmap, first filled with kCanvas.
class Canvas {
 public:
  // The bitmap is made from the screen DC and not from dc_: a new memory DC holds a one-pixel
  // monochrome bitmap, and a bitmap compatible with that would be monochrome too.
  Canvas(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    // The bitmap that came with the DC is kept, so that the destructor can select it again.
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH fill = CreateSolidBrush(kCanvas);
    // FillRect leaves out the right and bottom edges, so {0, 0, width, height} covers exactly the
    // whole bitmap.
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, fill);
    DeleteObject(fill);
  }
  ~Canvas() {
    // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the old one
    // goes back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // Pixels as letters for the system colours (see the fixtures' legend).
  std::vector<std::string> Picture() const {
    // The order of the entries decides ties, because the first match wins. Where 3D light equals
    // button face, a pixel drawn with either comes back as 'F' and never as 'L'. A letter added
    // here needs its case in ColorOf as well, or it will be compared as canvas.
    static const struct {
      char letter;
      int index;
    } kLetters[] = {{'F', COLOR_BTNFACE},    {'S', COLOR_BTNSHADOW}, {'T', COLOR_BTNTEXT}, {'H', COLOR_BTNHIGHLIGHT},
                    {'D', COLOR_3DDKSHADOW}, {'L', COLOR_3DLIGHT},   {'W', COLOR_WINDOW},  {'K', COLOR_WINDOWFRAME},
                    {'X', COLOR_WINDOWTEXT}, {'G', COLOR_GRAYTEXT}};
    std::vector<std::string> rows;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) {
        COLORREF c = GetPixel(dc_, x, y);
        // '?' also means "no match yet": the loop below only replaces a '?', so the canvas colour
        // and the first matching letter stay. A colour that is not in the table remains '?'.
        char letter = c == kCanvas ? '.' : '?';
        for (const auto &l : kLetters)
          if (letter == '?' && c == GetSysColor(l.index)) letter = l.letter;
        row += letter;
      }
      rows.push_back(row);
    }
    return rows;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// Two colours of the classic scheme are equal (3D light and button face),
// so letters are compared by the colour they stand for.
COLORREF ColorOf(char letter) {
  switch (letter) {
    case 'F':
      return GetSysColor(COLOR_BTNFACE);
    case 'S':
      return GetSysColor(COLOR_BTNSHADOW);
    case 'T':
      return GetSysColor(COLOR_BTNTEXT);
    case 'H':
      return GetSysColor(COLOR_BTNHIGHLIGHT);
    case 'D':
      return GetSysColor(COLOR_3DDKSHADOW);
    case 'L':
      return GetSysColor(COLOR_3DLIGHT);
    case 'W':
      return GetSysColor(COLOR_WINDOW);
    case 'K':
      return GetSysColor(COLOR_WINDOWFRAME);
    case 'X':
      return GetSysColor(COLOR_WINDOWTEXT);
    default:
      return kCanvas;
  }
}

// One case of a fixture: the header line as it stands, which the tests take apart with sscanf, and
// the picture from top to bottom with one character for each pixel.
struct Recorded {
  std::string header;
  std::vector<std::string> rows;
};

// Splits a fixture into cases by the first character of each line. Blank lines and '#' lines are
// skipped; '.', '?' or a capital letter begins a picture row; anything else is the header of a new
// case. Headers must therefore start with a small letter, as "edge" and "frame" do, and a header
// must come before the first row, because rows are added to the last case. A file that cannot be
// opened gives an empty vector, which the callers assert against.
std::vector<Recorded> ReadPictures(const std::string &name) {
  std::ifstream in(quiv::testing::SourcePath("platform/user/tests/fixtures/" + name));
  std::vector<Recorded> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // isupper is undefined for negative values, which a plain char can have, hence the cast.
    if (line[0] == '.' || line[0] == '?' || isupper(static_cast<unsigned char>(line[0])))
      cases.back().rows.push_back(line);
    else
      cases.push_back(Recorded{line, {}});
  }
  return cases;
}

// Compares the colours behind the letters, so a recorded 'L' matches our 'F' when the scheme gives
// both the same colour. The height is asserted before any row is indexed. Each recorded row must
// be at least as wide as the canvas. A failed assertion leaves only this function, and the calling
// test goes on with its next case.
void ExpectPicture(const Canvas &canvas, const Recorded &recorded) {
  std::vector<std::string> ours = canvas.Picture();
  ASSERT_EQ(ours.size(), recorded.rows.size()) << recorded.header;
  bool same = true;
  for (size_t y = 0; y < ours.size(); ++y)
    for (size_t x = 0; x < ours[y].size(); ++x)
      if (ColorOf(ours[y][x]) != ColorOf(recorded.rows[y][x])) same = false;
  if (same) return;
  // A mismatch is reported once for the whole picture, with the recorded rows on the left and ours
  // on the right, and not once for each wrong pixel.
  std::string both;
  for (size_t y = 0; y < ours.size(); ++y) both += recorded.rows[y] + "   " + ours[y] + "\n";
  ADD_FAILURE() << recorded.header << "\nrecorded       ours\n" << both;
}

// gtest builds a new fixture for each test, so each has a machine_ of its own, which exists before
// the test body makes its first window manager call.
class DrawingTest : public ::testing::Test {
 protected:
  quiv::testing::TestMachine machine_;
};

TEST_F(DrawingTest, DrawEdgeMatchesTheOracle) {
  std::vector<Recorded> cases = ReadPictures("draw_edge.txt");
  // Without this check a missing or cut-off fixture would leave the loop little or nothing to do,
  // and the test would pass.
  ASSERT_GT(cases.size(), 100u);
  for (const Recorded &c : cases) {
    unsigned edge, flags;
    int width, height, ok, left, top, right, bottom;
    // The edge and flags are hexadecimal, the rest decimal. All nine fields must be read, or the
    // values used below would be uninitialised.
    ASSERT_EQ(sscanf(c.header.c_str(), "edge %x flags %x size %d %d -> %d rect %d %d %d %d", &edge, &flags, &width, &height, &ok,
                     &left, &top, &right, &bottom),
              9)
        << c.header;
    // The recorded rectangle is the one after the call, since DrawEdge may shrink the caller's
    // rectangle to the inside of the edge (BF_ADJUST).
    RECT want{left, top, right, bottom};
    Canvas canvas(int(c.rows[0].size()), int(c.rows.size()));
    // The rectangle starts at (1, 1), so that a line drawn too far up or left lands on canvas
    // pixels and shows in the picture.
    RECT r{1, 1, 1 + width, 1 + height};
    EXPECT_EQ(DrawEdge(canvas.dc(), &r, edge, flags), ok) << c.header;
    EXPECT_TRUE(EqualRect(&r, &want)) << c.header << ": " << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    ExpectPicture(canvas, c);
  }
}

TEST_F(DrawingTest, DrawFrameControlMatchesTheOracle) {
  std::vector<Recorded> cases = ReadPictures("frame_control.txt");
  ASSERT_FALSE(cases.empty());
  for (const Recorded &c : cases) {
    unsigned type, state;
    int width, height, ok;
    ASSERT_EQ(sscanf(c.header.c_str(), "frame %u state %x size %d %d -> %d", &type, &state, &width, &height, &ok), 5);
    // One pixel of canvas is left on every side to catch drawing outside the rectangle. A 13 by 13
    // control gets a 15 by 15 canvas and the rectangle {1, 1, 14, 14}.
    Canvas canvas(width + 2, height + 2);
    RECT r{1, 1, 1 + width, 1 + height};
    EXPECT_EQ(DrawFrameControl(canvas.dc(), &r, type, state), ok) << c.header;
    ExpectPicture(canvas, c);
  }
}

// The marks the oracle draws from a symbol font are held to their shape:
// a radio button is a disk, shadowed above and lit below, with the dot in
// the middle when checked; a caption button's glyph moves with the push.
TEST_F(DrawingTest, RadioAndCaptionMarks) {
  Canvas radio(13, 13);
  RECT r{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(radio.dc(), &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
  // The disk is 12 by 12 in a 13 by 13 rectangle: the last row and the last column stay canvas.
  const char *want[] = {"....SSSS.....", "..SSDDDDSS...", ".SDDWWWWDLH..", ".SDWWWWWWLH..", "SDWWWXXWWWLH.",
                        "SDWWXXXXWWLH.", "SDWWXXXXWWLH.", "SDWWWXXWWWLH.", ".SDWWWWWWLH..", ".SLLWWWWLLH..",
                        "..HHLLLLHH...", "....HHHH.....", "............."};
  Recorded recorded{"checked radio button", {}};
  for (const char *row : want) recorded.rows.push_back(row);
  ExpectPicture(radio, recorded);

  // Returns the bounding box of the button text colour inside a caption button, leaving out a
  // border two pixels wide on each side. Each call draws on a new canvas, so one state's glyph
  // cannot mix with another's.
  auto glyphBox = [](UINT state) {
    Canvas c(16, 14);
    RECT b{0, 0, 16, 14};
    DrawFrameControl(c.dc(), &b, DFC_CAPTION, state);
    // The box starts inside out, so the first glyph pixel sets all four sides. Right and bottom
    // are one past the last pixel, which makes right - left the width. With no glyph pixel the box
    // stays {99, 99, -1, -1}, and its width of -100 fails the size checks.
    RECT ink{99, 99, -1, -1};
    std::vector<std::string> rows = c.Picture();
    for (int y = 2; y < 12; ++y)
      for (int x = 2; x < 14; ++x)
        if (rows[y][x] == 'T')
          ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                     std::max<LONG>(ink.bottom, y + 1)};
    return ink;
  };
  RECT close = glyphBox(DFCS_CAPTIONCLOSE), pushed = glyphBox(DFCS_CAPTIONCLOSE | DFCS_PUSHED);
  EXPECT_EQ(close.right - close.left, 8);
  EXPECT_EQ(close.bottom - close.top, 7);
  EXPECT_EQ(pushed.left, close.left + 1);
  EXPECT_EQ(pushed.top, close.top + 1);
  RECT minimize = glyphBox(DFCS_CAPTIONMIN), maximize = glyphBox(DFCS_CAPTIONMAX);
  EXPECT_EQ(minimize.bottom, maximize.bottom);  // the bar lies on the box's bottom line
  EXPECT_EQ(minimize.bottom - minimize.top, 2);
}

TEST_F(DrawingTest, FocusRectInvertsEveryOtherPixelAndUndoesItself) {
  Canvas canvas(8, 6);
  RECT r{1, 1, 7, 5};
  ASSERT_TRUE(DrawFocusRect(canvas.dc(), &r));
  // Each channel of kCanvas is taken from 255: 255 - 1, 255 - 2 and 255 - 3.
  COLORREF inverted = RGB(254, 253, 252);
  std::string top, left;
  // Both strings start at the shared corner (1, 1), which is inverted. Along the two edges the
  // inverted pixels are those where x + y is even.
  for (int x = 1; x < 7; ++x) top += GetPixel(canvas.dc(), x, 1) == inverted ? '#' : '.';
  for (int y = 1; y < 5; ++y) left += GetPixel(canvas.dc(), 1, y) == inverted ? '#' : '.';
  EXPECT_EQ(top, "#.#.#.");
  EXPECT_EQ(left, "#.#.");
  // (3, 3) has an even sum too, so it would be inverted if the pattern filled the rectangle.
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 3), kCanvas);  // the inside is left alone
  // The same rectangle a second time inverts the same pixels back. The whole canvas is then
  // checked, so a stray pixel outside the rectangle would show as well.
  ASSERT_TRUE(DrawFocusRect(canvas.dc(), &r));
  for (const std::string &row : canvas.Picture()) EXPECT_EQ(row, "........");
}

// DrawText with the oracle's Liberation Sans at 11 pixels: the returned
// height, the rectangle after the call and, when drawing, the box of black
// pixels, as the oracle measured them.
struct TextCase {
  const char *text;
  // The size of the rectangle passed in; its top left corner is always (10, 10), so rect and ink
  // are in canvas coordinates.
  int width, height;
  UINT flags;
  // The distance from the rectangle's top to the bottom of the text, which is more than the text
  // height when the line is centred or set at the bottom.
  int result;
  RECT rect;
  RECT ink;              // empty: not drawn
  const char *modified;  // DT_MODIFYSTRING's text
};

// Lines are 12 pixels high and "Hello world" is 53 wide. Centred in 200 by 40 it starts (200 - 53)
// / 2 = 73 to the right and (40 - 12) / 2 = 14 down, so the result is 14 + 12 = 26. The ink moves
// by the same amounts, from (11, 12) to (84, 26). At the bottom right the shifts are 147 and 28,
// giving ink at (158, 40) and a result of 40.
const TextCase kTextCases[] = {
    {"Hello world", 200, 40, DT_LEFT | DT_TOP | DT_SINGLELINE, 12, {10, 10, 210, 50}, {11, 12, 63, 20}, nullptr},
    {"Hello world", 200, 40, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 26, {10, 10, 210, 50}, {84, 26, 136, 34}, nullptr},
    {"Hello world", 200, 40, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 40, {10, 10, 210, 50}, {158, 40, 210, 48}, nullptr},
    // Vertical centring needs a single line.
    {"Hello world", 200, 40, DT_CENTER | DT_VCENTER, 12, {10, 10, 210, 50}, {84, 12, 136, 20}, nullptr},
    {"The quick brown fox jumps over the lazy dog", 80, 100, DT_WORDBREAK, 48, {10, 10, 90, 110}, {10, 12, 81, 58}, nullptr},
    {"The quick brown fox jumps over the lazy dog",
     80,
     100,
     DT_WORDBREAK | DT_CENTER,
     48,
     {10, 10, 90, 110},
     {14, 12, 85, 58},
     nullptr},
    {"The quick brown fox jumps over the lazy dog", 80, 100, DT_WORDBREAK | DT_CALCRECT, 48, {10, 10, 85, 58}, {}, nullptr},
    {"The quick brown fox jumps over the lazy dog",
     80,
     100,
     DT_WORDBREAK | DT_RIGHT | DT_CALCRECT,
     48,
     {10, 10, 82, 58},
     {},
     nullptr},
    // A word wider than the line stays whole, unless an edit control breaks it.
    {"Supercalifragilisticexpialidocious word", 50, 100, DT_WORDBREAK | DT_CALCRECT, 24, {10, 10, 165, 34}, {}, nullptr},
    {"Supercalifragilisticexpialidocious word",
     50,
     100,
     DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT,
     48,
     {10, 10, 60, 58},
     {},
     nullptr},
    {"line one\nline two\r\nline three", 200, 100, DT_CALCRECT, 36, {10, 10, 54, 46}, {}, nullptr},
    {"", 200, 100, DT_CALCRECT, 12, {10, 10, 10, 10}, {}, nullptr},
    {"", 200, 100, DT_CALCRECT | DT_SINGLELINE, 12, {10, 10, 10, 22}, {}, nullptr},
    {"a\tb\tc", 200, 40, DT_EXPANDTABS | DT_CALCRECT | DT_SINGLELINE, 12, {10, 10, 112, 22}, {}, nullptr},
    // With DT_TABSTOP the second byte is the tab length, not flags.
    {"a\tb\tc", 200, 40, DT_EXPANDTABS | DT_TABSTOP | DT_CALCRECT | DT_SINGLELINE | (4 << 8), 12, {10, 10, 210, 50}, {}, nullptr},
    {"&File && more", 200, 40, DT_SINGLELINE | DT_CALCRECT, 12, {10, 10, 65, 22}, {}, nullptr},
    {"&File && more", 200, 40, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT, 12, {10, 10, 79, 22}, {}, nullptr},
    {"&File && more", 200, 40, DT_SINGLELINE | DT_HIDEPREFIX | DT_CALCRECT, 12, {10, 10, 65, 22}, {}, nullptr},
    {"Print the whole document now", 60, 40, DT_SINGLELINE | DT_END_ELLIPSIS, 12, {10, 10, 70, 50}, {11, 12, 70, 20}, nullptr},
    {"Print the whole document now",
     60,
     40,
     DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING,
     12,
     {10, 10, 70, 50},
     {11, 12, 70, 20},
     "Print the w..."},
    {"C:\\Program Files\\Printers\\Driver\\file.dat",
     90,
     40,
     DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING,
     12,
     {10, 10, 100, 50},
     {11, 12, 99, 22},
     "C:\\Progra...\\file.dat"},
    {"C:\\Program Files\\Printers\\Driver\\file.dat",
     90,
     40,
     DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_CALCRECT,
     12,
     {10, 10, 100, 22},
     {},
     nullptr},
    {"Short", 90, 40, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, 12, {10, 10, 100, 50}, {11, 12, 36, 20}, "Short"},
    {"A long line that is clipped at the right", 60, 20, DT_SINGLELINE, 12, {10, 10, 70, 30}, {10, 12, 70, 22}, nullptr},
    {"A long line that is clipped at the right",
     60,
     20,
     DT_SINGLELINE | DT_NOCLIP,
     12,
     {10, 10, 70, 30},
     {10, 12, 183, 22},
     nullptr},
    {"Two words", 30, 100, DT_WORDBREAK | DT_CALCRECT, 24, {10, 10, 40, 34}, {}, nullptr},
    {"  leading spaces and trailing   ", 60, 100, DT_WORDBREAK | DT_CALCRECT, 36, {10, 10, 70, 46}, {}, nullptr},
    {"line\n\nafter blank", 200, 100, DT_WORDBREAK | DT_CALCRECT, 36, {10, 10, 61, 46}, {}, nullptr},
    {"Hello world", 200, 40, DT_CALCRECT | DT_SINGLELINE | DT_CENTER, 12, {10, 10, 63, 22}, {}, nullptr},
    {"Hello", 200, 40, DT_CALCRECT | DT_EXTERNALLEADING, 12, {10, 10, 34, 22}, {}, nullptr},
};

// Only pure black counts, so the text must be black and the font not antialiased, or blended edge
// pixels would be missed. Right and bottom are exclusive. When nothing is black the box stays
// {9999, 9999, -1, -1}.
RECT InkBox(HDC dc, int width, int height) {
  RECT box{9999, 9999, -1, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (GetPixel(dc, x, y) == RGB(0, 0, 0))
        box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                   std::max<LONG>(box.bottom, y + 1)};
  return box;
}

// Rectangles are compared as text because RECT has no operator==, and a failure then prints
// readable coordinates.
std::string Show(const RECT &r) {
  std::ostringstream s;
  s << r.left << " " << r.top << " " << r.right << " " << r.bottom;
  return s.str();
}

TEST_F(DrawingTest, DrawTextLaysOutAsTheOracle) {
  // A negative height asks for characters of 11 pixels, without the internal leading; a positive
  // one would set the height of the whole cell.
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Liberation Sans");
  for (const TextCase &c : kTextCases) {
    Canvas canvas(300, 120);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    // DT_MODIFYSTRING writes the shortened text back, so the call needs a writable copy with room
    // to spare and not the table's literal.
    char buffer[128] = {};
    strcpy(buffer, c.text);
    RECT r{10, 10, 10 + c.width, 10 + c.height};
    SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
    EXPECT_EQ(DrawTextA(canvas.dc(), buffer, -1, &r, c.flags), c.result);
    EXPECT_EQ(Show(r), Show(c.rect));
    if (!(c.flags & DT_CALCRECT)) {
      // The last glyph's pixels may differ by one with the hinting; where
      // the text starts and where a clip cuts it may not.
      RECT ink = InkBox(canvas.dc(), 300, 120);
      // The right edge is set to 0 on both sides to keep it out of the exact comparison; the next
      // check allows it one pixel either way.
      EXPECT_EQ(Show(RECT{ink.left, ink.top, 0, ink.bottom}), Show(RECT{c.ink.left, c.ink.top, 0, c.ink.bottom}));
      EXPECT_NEAR(ink.right, c.ink.right, 1) << Show(ink);
    }
    if (c.modified) {
      EXPECT_STREQ(buffer, c.modified);
    }
  }
  // Each canvas ended with its own pass of the loop, so no DC has the font selected any more.
  DeleteObject(font);
}

TEST_F(DrawingTest, DrawTextWideAndExForms) {
  Canvas canvas(200, 60);
  HFONT font =
      CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, u"Liberation Sans");
  SelectObject(canvas.dc(), font);
  // narrow measures all eleven characters and wide only the first five, so wide must end further
  // left.
  RECT narrow{0, 0, 200, 60}, wide{0, 0, 200, 60};
  DrawTextA(canvas.dc(), "Hello world", -1, &narrow, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(canvas.dc(), u"Hello world", 5, &wide, DT_CALCRECT | DT_SINGLELINE);  // a count: "Hello"
  EXPECT_LT(wide.right, narrow.right);
  EXPECT_GT(wide.right, 0);
  // DrawTextEx's margins narrow the line; its size must be right.
  DRAWTEXTPARAMS params{sizeof params, 0, 7, 5, 0};
  RECT withMargins{0, 0, 200, 60};
  WCHAR text[] = u"Hello world";
  EXPECT_EQ(DrawTextExW(canvas.dc(), text, -1, &withMargins, DT_CALCRECT | DT_SINGLELINE, &params), 12);
  // The margins, 7 on the left and 5 on the right, are added to the measured width. The 12
  // returned by the call above is the line height, and only happens to be the same number.
  EXPECT_EQ(withMargins.right, narrow.right + 12);
  EXPECT_EQ(params.uiLengthDrawn, 11u);
  // A wrong cbSize must make the call fail with 0. The last error is read straight afterwards,
  // before another call can change it.
  params.cbSize = 4;
  EXPECT_EQ(DrawTextExW(canvas.dc(), text, -1, &withMargins, DT_SINGLELINE, &params), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Cyrillic ANSI text goes through the machine's code page (1251).
  RECT cyrillic{0, 0, 200, 60};
  EXPECT_EQ(DrawTextA(canvas.dc(), "\xCF\xF0\xE8\xED\xF2\xE5\xF0", -1, &cyrillic, DT_CALCRECT | DT_SINGLELINE), 12);
  // The same word in UTF-16 gives the width to expect; bytes read through another code page would
  // select other glyphs.
  RECT same{0, 0, 200, 60};
  DrawTextW(canvas.dc(), u"Принтер", -1, &same, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(cyrillic.right, same.right);
  EXPECT_EQ(DrawTextW(nullptr, u"x", -1, &same, 0), 0);

  // The prefixed character is underlined one pixel below the baseline
  // (ascent 10), across its advance; "&&" is a plain ampersand.
  Canvas marked(80, 20);
  SelectObject(marked.dc(), font);
  SetBkMode(marked.dc(), TRANSPARENT);
  RECT line{0, 0, 80, 20};
  DrawTextW(marked.dc(), u"Fi&le && more", -1, &line, DT_SINGLELINE);
  SIZE before, withL;
  // The widths of "Fi" and "Fil" are the columns where the underline of the 'l' starts and ends.
  GetTextExtentPoint32W(marked.dc(), u"Fi", 2, &before);
  GetTextExtentPoint32W(marked.dc(), u"Fil", 3, &withL);
  std::string bar;
  // No letter in this text reaches below the baseline, so row 11 holds only the underline. "Fil"
  // must be narrower than the 40 columns read, or the last string's length would be negative.
  for (int x = 0; x < 40; ++x) bar += GetPixel(marked.dc(), x, 11) == RGB(0, 0, 0) ? '#' : '.';
  EXPECT_EQ(bar, std::string(before.cx, '.') + std::string(withL.cx - before.cx, '#') + std::string(40 - withL.cx, '.'));
  RECT plain{0, 0, 80, 20}, hidden{0, 0, 80, 20};
  // Without prefix handling every character of "File & more" counts. The other text loses its
  // single '&' and one of the pair, which leaves the same visible characters and so the same
  // width.
  DrawTextW(marked.dc(), u"File & more", -1, &plain, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  DrawTextW(marked.dc(), u"Fi&le && more", -1, &hidden, DT_SINGLELINE | DT_CALCRECT | DT_HIDEPREFIX);
  EXPECT_EQ(hidden.right, plain.right);
  DeleteObject(font);
}

}  // namespace
