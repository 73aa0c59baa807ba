// The toolbar's standard small images (IDB_STD_SMALL_COLOR, STD_CUT to
// STD_PRINT), 16 x 15 each, drawn from patterns of our own: one letter a
// colour, '.' transparent.

#include <array>

#include "quiv/user/comctl.h"

namespace quiv::user {

namespace {

using Pattern = std::array<const char *, 15>;

// clang-format off
const Pattern kImages[] = {
    {// STD_CUT: scissors
     "................", "....k.....k.....", "....k.....k.....", "....k.....k.....", ".....k...k......",
     ".....k...k......", "......k.k.......", ".......k........", "......b.b.......", "....bbb.bbb.....",
     "...b..b.b..b....", "...b..b.b..b....", "...b..b.b..b....", "....bb...bb.....", "................"},
    {// STD_COPY: two sheets
     "kkkkkk..........", "kwwwwkk.........", "kwkkwkwk........", "kwwwwkkkkkkk....", "kwkkkkwwwwwkk...",
     "kwwwwkwkkkwkwk..", "kwkkkkwwwwwkkkk.", "kwwwwkwkkkkkwwk.", "kkkkkkwwwwwwwwk.", "......wkkkkkkwk.",
     "......kwwwwwwwk.", "......kwkkkkkwk.", "......kwwwwwwwk.", "......kkkkkkkkk.", "................"},
    {// STD_PASTE: a clipboard and a sheet
     "....kkkk........", ".kkkkyykkkk.....", "koooykkyoook....", "koookkkkoook....", "koooooooooook...",
     "kooookkkkkkk....", "kooookwwwwwkk...", "kooookwkkkwkwk..", "kooookwwwwwkkkk.", "kooookwkkkkwwwk.",
     "kooookwwwwwwwwk.", "kooookwkkkkkkwk.", ".kkkkkwwwwwwwwk.", "......kkkkkkkkk.", "................"},
    {// STD_UNDO: an arrow turning back
     "................", "................", "..b.......bb....", "..bb....bbbbb...", "..bbb..bb...bb..",
     "..bbbbbb.....bb.", "..bbbbb.......b.", "..bbbbbb......b.", "..bbbbbbb.....b.", "..............b.",
     ".............b..", "............b...", "..........bb....", "................", "................"},
    {// STD_REDOW: an arrow turning forward
     "................", "................", "....bb.......b..", "...bbbbb....bb..", "..bb...bb..bbb..",
     ".bb.....bbbbbb..", ".b.......bbbbb..", ".b......bbbbbb..", ".b.....bbbbbbb..", ".b..............",
     "..b.............", "...b............", "....bb..........", "................", "................"},
    {// STD_DELETE: a red cross
     "................", "..RR.......RR...", "..RRR.....RRR...", "...RRR...RRR....", "....RRR.RRR.....",
     ".....RRRRR......", "......RRR.......", ".....RRRRR......", "....RRR.RRR.....", "...RRR...RRR....",
     "..RRR.....RRR...", "..RR.......RR...", "................", "................", "................"},
    {// STD_FILENEW: a sheet with a folded corner
     "...kkkkkkk......", "...kwwwwwkk.....", "...kwwwwwkwk....", "...kwwwwwkkkk...", "...kwwwwwwwwk...",
     "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...",
     "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...", "................"},
    {// STD_FILEOPEN: an opening folder
     "................", "..........kkk...", ".........k...k.k", "..............kk", ".kkk.........kkk",
     "kyyykkkkkkk.....", "kywywywywyk.....", "kwywykkkkkkkkkk.", "kywykooooooooook", "kwykooooooooook.",
     "kykooooooooook..", "kkooooooooook...", "kkkkkkkkkkkk....", "................", "................"},
    {// STD_FILESAVE: a diskette
     "kkkkkkkkkkkkkk..", "kokwwwwwwwwkok..", "kokwwwwwwwwkkk..", "kokwwwwwwwwkok..", "kokwwwwwwwwkok..",
     "kokwwwwwwwwkok..", "kookkkkkkkkook..", "kooooooooooook..", "kooookkkkkkook..", "kooookkkGGkook..",
     "kooookkkGGkook..", "kooookkkGGkook..", ".kkkkkkkkkkkkk..", "................", "................"},
    {// STD_PRINTPRE: a sheet under a magnifier
     "kkkkkkkkk.......", "kwwwwwwwk.......", "kwkkkkwwk.......", "kwwwwkkkkk......", "kwkkkkCCCCk.....",
     "kwwwkCwCCCCk....", "kwkkkCCCCCCk....", "kwwwkCCCCCCk....", "kwkkkCCCCCCk....", "kwwwwkCCCCk.....",
     "kwwwwwkkkkkk....", "kkkkkkkk..kkk...", "...........kkk..", "............kk..", "................"},
    {// STD_PROPERTIES: a sheet with a list and a hand pointing at it
     "kkkkkkkkkkkk....", "kbbbbbbbbbbk....", "kkkkkkkkkkkk....", "kwwwwwwwwwwk....", "kwkkwkkkkkwk....",
     "kwwwwwwwwwwk....", "kwkkwkkkkkwk....", "kwwwwwwwwwwkkk..", "kwkkwkkkkkkwwwk.", "kwwwwwwwwkwwwwwk",
     "kwkkwkkkkkwwwwwk", "kwwwwwwwwwkwwwk.", "kkkkkkkkkkkkkk..", "................", "................"},
    {// STD_HELP: a question mark
     "................", ".....bbbbb......", "....bb...bb.....", "...bb.....bb....", "...bb.....bb....",
     "..........bb....", ".........bb.....", "........bb......", ".......bb.......", ".......bb.......",
     "................", ".......bb.......", ".......bb.......", "................", "................"},
    {// STD_FIND: binoculars
     "................", "..kkk.....kkk...", "..kbk.....kbk...", ".kkkkk...kkkkk..", ".kbbbk...kbbbk..",
     "kkbbbkkkkkbbbkk.", "kbbbbkbbbkbbbbk.", "kbbbbkbkbkbbbbk.", "kbbbbkkkkkbbbbk.", "kbbbbk...kbbbbk.",
     "kkkkkk...kkkkkk.", "kbbbbk...kbbbbk.", "kkkkkk...kkkkkk.", "................", "................"},
    {// STD_REPLACE: a sheet, an arrow and a new line
     "kkkkkkk.........", "kwwwwwk.........", "kwkkkwk.........", "kwwwwwk..b......", "kwkkkwk..bb.....",
     "kwwwwwkbbbbb....", "kkkkkkk..bb.....", ".........b.kkkkk", "...........kwwwk", "...........kwRwk",
     "...........kRRRk", "...........kwRwk", "...........kwwwk", "...........kkkkk", "................"},
    {// STD_PRINT: a printer with a sheet
     "....kkkkkkk.....", "....kwwwwwk.....", "....kwkkkwk.....", "....kwwwwwk.....", "..kkkkkkkkkkk...",
     ".kGGGGGGGGGGGk..", "kkkkkkkkkkkkkkk.", "kGGGGGGGGGGGGGk.", "kGGGGGGGGGGyyGk.", "kGGGGGGGGGGGGGk.",
     "kggggggggggggggk", ".kkkkkkkkkkkkkk.", "................", "................", "................"},
};
// clang-format on

COLORREF ColourOf(char c) {
  // The match is case-sensitive: 'g' gives the darker grey and 'G' the lighter one, just as 'b' is
  // navy and 'B' is full blue. A new letter in the patterns needs its own case here, or its pixels
  // fall through to the default and vanish from the image.
  switch (c) {
    case 'k':
      return RGB(0, 0, 0);
    case 'w':
      return RGB(255, 255, 255);
    case 'g':
      return RGB(128, 128, 128);
    case 'G':
      return RGB(192, 192, 192);
    case 'R':
      return RGB(255, 0, 0);
    case 'b':
      return RGB(0, 0, 128);
    case 'B':
      return RGB(0, 0, 255);
    case 'y':
      return RGB(255, 255, 0);
    case 'o':
      return RGB(128, 128, 0);
    case 'C':
      return RGB(0, 255, 255);
    default:
      // This magenta must stay equal to the mask colour given to ImageList_AddMasked below. No
      // case above returns it, so a pixel drawn with a listed letter cannot be masked out by
      // accident.
      return RGB(255, 0, 255);  // transparent
  }
}

}  // namespace

// Paints the patterns side by side into one temporary bitmap and adds that to the list in a single
// call. The result is the list index of the first new image, so image n of the table ends up at
// that index plus n; it is -1 on failure. The list should hold images 16 pixels wide, because the
// image list divides the strip by its own image width to find how many it gets.
int AddStandardImages(HIMAGELIST list) {
  // The count follows the table, so adding a pattern widens the strip by itself. With the fifteen
  // patterns here the strip is 15 * 16 = 240 pixels wide and 15 high. The table's order is the
  // order of the image indexes, so a pattern put in the middle would shift those after it.
  constexpr int kCount = int(std::size(kImages)), kWidth = 16, kHeight = 15;
  BITMAPINFO bmi{};
  // The negative height makes the bitmap top-down, so row 0 in memory is the top row, as in the
  // patterns; a positive one would turn the images upside down. At 32 bits a pixel the rows need
  // no padding, which lets the loop below treat the bits as one plain array of DWORDs.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth * kCount, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = nullptr;
  // No device context is needed, as DIB_RGB_COLORS takes nothing from a palette. The pixel memory
  // belongs to the bitmap and goes away with it, so bits must not be freed separately or used
  // after DeleteObject.
  HBITMAP strip = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!strip) return -1;
  auto *out = static_cast<DWORD *>(bits);
  for (int image = 0; image < kCount; ++image)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Each row string must have 16 characters, since x runs from 0 to 15 without a check of
        // the length.
        COLORREF c = ColourOf(kImages[image][size_t(y)][x]);
        // A COLORREF keeps red in its low byte, while a 32-bit DIB pixel keeps blue there, so the
        // channels are repacked: 'R' is 0x000000FF as a COLORREF and is stored as 0x00FF0000. The
        // index steps a whole strip width for each row: image 2, y 1, x 3 lands at 1 * 240 + 2 *
        // 16 + 3 = 275.
        out[y * kWidth * kCount + image * kWidth + x] = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
      }
  // Pixels of the mask colour become transparent. A failure gives -1, which is passed on after the
  // cleanup.
  int first = ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  // The image list has its own copy of the pixels by now, so the strip is released whether or not
  // the add succeeded.
  DeleteObject(strip);
  return first;
}

}  // namespace quiv::user
