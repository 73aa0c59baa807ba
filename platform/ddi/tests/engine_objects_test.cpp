// The engine's services that need no driver: memory, strings, modules,
// palettes, surfaces, clip and path enumeration, clip lines, colour
// translation and transforms.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "quiv/ddi/engine_memory.h"
#include "quiv/ddi/engine_objects.h"
#include "test_machine.h"

using namespace quiv::ddi;

namespace {

// Checks the engine's services against values worked out by hand or by a slower second method,
// with no driver loaded. The tests build the objects directly or through the Eng calls and then
// run the DDI entry points on them. ThreeBands is the clip shared by the clip and clip line tests,
// EnumerateAll drains a clip batch by batch, and ReferencePixels with InsideList decides
// independently which pixels of a line are visible. An enumeration keeps its place inside the
// object, so it begins with a start call that resets it. Simulated allocation failures outlast the
// call that sets them, so the test using them switches them off again.
TEST(EngineMemoryTest, ZeroedBlocksAreCountedByTagUntilFreed) {
  const ULONG tag = 0x54737431;  // "Tst1"
  auto *block = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, 4096, tag));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(std::all_of(block, block + 4096, [](BYTE b) { return b == 0; }));
  void *second = EngAllocMem(0, 16, tag);
  EXPECT_EQ(BlocksHeld(tag), 2u);
  EngFreeMem(block);
  EngFreeMem(second);
  // Freeing null is allowed and leaves the count alone.
  EngFreeMem(nullptr);
  EXPECT_EQ(BlocksHeld(tag), 0u);
  // A request for no bytes gives null, not an empty block.
  EXPECT_EQ(EngAllocMem(FL_ZERO_MEMORY, 0, tag), nullptr);
}

// The simulated low resources fail one allocation of the tag named, after
// the ones it lets through, and leave other tags alone.
TEST(EngineMemoryTest, AFailingAllocationComesAfterTheOnesLetThrough) {
  const ULONG tag = 0x54737432, other = 0x54737433;  // "Tst2", "Tst3"
  // One allocation of this tag gets through and the next fails; after that one failure the tag
  // allocates again.
  FailAllocations(tag, 1, false);
  void *first = EngAllocMem(0, 8, tag);
  void *unrelated = EngAllocMem(0, 8, other);
  // Cleared first, so that an error left from earlier cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(EngAllocMem(0, 8, tag), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  void *after = EngAllocMem(0, 8, tag);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(unrelated, nullptr);
  EXPECT_NE(after, nullptr);
  // The blocks held are first and after: the failed request is not counted, and unrelated carries
  // the other tag.
  EXPECT_EQ(BlocksHeld(tag), 2u);
  // With none let through, the very next allocation fails, this time by throwing.
  FailAllocations(tag, 0, true);
  EXPECT_THROW(EngAllocMem(0, 8, tag), std::bad_alloc);
  // Armed but not used up, so that the success of last shows the stop call disarms it.
  FailAllocations(tag, 0, false);
  StopFailingAllocations();
  void *last = EngAllocMem(0, 8, tag);
  EXPECT_NE(last, nullptr);
  for (void *block : {first, unrelated, after, last}) EngFreeMem(block);
  EXPECT_EQ(BlocksHeld(tag), 0u);
}

// The engine's calls and the Win32 ones share one error slot, shown by writing through each and
// reading through the other.
TEST(EngineMemoryTest, TheLastErrorIsTheThreads) {
  EngSetLastError(ERROR_WRITE_FAULT);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
  SetLastError(ERROR_INVALID_LEVEL);
  EXPECT_EQ(EngGetLastError(), ULONG(ERROR_INVALID_LEVEL));
}

TEST(EngineStringsTest, ConvertInTheAnsiCodePageAndStopAtTheBuffer) {
  quiv::testing::TestMachine machine;            // code page 1251
  char ansi[] = "\xcf\xf0\xe8\xed\xf2\xe5\xf0";  // "Принтер"
  WCHAR wide[16] = {};
  ULONG bytes = 0;
  // The 7 characters leave out the terminator, so 14 bytes are written; the zeroed array ends the
  // string.
  EngMultiByteToUnicodeN(wide, sizeof wide, &bytes, ansi, 7);
  EXPECT_EQ(bytes, 14u);
  EXPECT_EQ(std::u16string(wide), u"Принтер");

  WCHAR small[3] = {};
  // Room for three characters: conversion stops at 6 bytes with no terminator, which is why the
  // comparison below gives the length.
  EngMultiByteToUnicodeN(small, sizeof small, &bytes, ansi, 7);
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(std::u16string(small, 3), u"При");

  char back[8] = {};
  // The limits are in bytes on both sides: 14 bytes of input are 7 characters, of which the 4-byte
  // buffer takes four.
  EngUnicodeToMultiByteN(back, 4, &bytes, wide, 14);
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(std::string(back, 4), std::string(ansi, 4));
}

TEST(EngineModulesTest, AFileIsMappedWholeUntilFreed) {
  quiv::testing::TestMachine machine;
  machine.WriteFile("C:\\data\\table.bin", std::string("\x01\x02\x03\x04\x05", 5));
  HANDLE module = EngLoadModule(const_cast<LPWSTR>(u"C:\\data\\table.bin"));
  ASSERT_NE(module, nullptr);
  ULONG size = 0;
  auto *bytes = static_cast<BYTE *>(EngMapModule(module, &size));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(bytes[4], 5);
  EngFreeModule(module);
  // Once freed, the handle no longer maps to anything.
  EXPECT_EQ(EngMapModule(module, &size), nullptr);
  EXPECT_EQ(EngLoadModule(const_cast<LPWSTR>(u"C:\\data\\missing.bin")), nullptr);
}

TEST(EnginePaletteTest, ColoursGoThroughEachKindOfPalette) {
  ULONG indexed[3] = {0x000000, 0x0000FF, 0xFFFFFF};  // black, red, white (red in the low byte)
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 3, indexed, 0, 0, 0);
  ASSERT_NE(palette, nullptr);
  EnginePalette *p = FindPalette(palette);
  ASSERT_NE(p, nullptr);
  // A colour missing from the palette goes to the nearest entry: 200 is 55 short of full red but
  // 200 away from black.
  EXPECT_EQ(p->FromColour(RGB(200, 10, 10)), 1u);
  EXPECT_EQ(p->FromColour(RGB(240, 240, 240)), 2u);
  EXPECT_EQ(p->ToColour(1), RGB(255, 0, 0));
  EXPECT_TRUE(EngDeletePalette(palette));
  // The handle is dead after the first delete, so a second one fails.
  EXPECT_FALSE(EngDeletePalette(palette));

  EnginePalette bgr;
  bgr.mode = PAL_BGR;
  // A COLORREF has red in its low byte, so RGB(1, 2, 3) is 0x030201. PAL_BGR puts red in the high
  // byte of the three and swaps the ends, while PAL_RGB below matches the COLORREF unchanged.
  EXPECT_EQ(bgr.FromColour(RGB(1, 2, 3)), 0x010203u);
  EnginePalette rgb;
  rgb.mode = PAL_RGB;
  EXPECT_EQ(rgb.FromColour(RGB(1, 2, 3)), 0x030201u);
  EnginePalette r565;
  r565.mode = PAL_BITFIELDS;
  r565.masks[0] = 0xF800;
  r565.masks[1] = 0x07E0;
  r565.masks[2] = 0x001F;
  // Full red fills 0xF800 and full blue 0x001F, together 0xF81F. On the way back 5 bits of ones
  // widen to 255, not 248, so the round trip is exact.
  EXPECT_EQ(r565.FromColour(RGB(255, 0, 255)), 0xF81Fu);
  EXPECT_EQ(r565.ToColour(0xF81F), RGB(255, 0, 255));
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
}

TEST(EngineSurfaceTest, BottomUpBitmapsOverCallerMemoryStartWithTheBottomRow) {
  // 20 x 4 at one bit: rows of 4 bytes; the caller's memory holds the rows
  // bottom first.
  std::vector<BYTE> memory(4 * 4, 0);
  HBITMAP bitmap = EngCreateBitmap({20, 4}, 4, BMF_1BPP, 0, memory.data());
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->pvBits, memory.data());
  // pvScan0 is the top row, the last of four in memory: 3 rows of 4 bytes in. The negative lDelta
  // then steps down the picture and back through memory.
  EXPECT_EQ(so->pvScan0, memory.data() + 12);
  EXPECT_EQ(so->lDelta, -4);
  EXPECT_EQ(so->cjBits, 16u);
  EXPECT_EQ(so->iType, STYPE_BITMAP);
  EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, 0);
  // The raster's top row is the last row of memory.
  EngineSurface::From(so)->raster->SetPixel(0, 0, 1);
  // The leftmost pixel of a 1-bit row is the high bit of its first byte.
  EXPECT_EQ(memory[12], 0x80);
  EngineSurface::From(so)->raster->SetPixel(0, 3, 1);
  EXPECT_EQ(memory[0], 0x80);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
}

TEST(EngineSurfaceTest, TopDownAndEngineMemory) {
  HBITMAP bitmap = EngCreateBitmap({3, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ *so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  EXPECT_EQ(so->lDelta, 12);  // 9 bytes rounded up to whole words
  EXPECT_EQ(so->pvScan0, so->pvBits);
  EXPECT_EQ(so->cjBits, 24u);
  EXPECT_NE(so->fjBitmap & BMF_TOPDOWN, 0);
  // A surface deleted while locked stays usable until unlocked.
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
  // Writes all 24 bytes, two rows of 12, to show the memory is still there after the delete.
  std::memset(so->pvBits, 0x5A, so->cjBits);
  EngUnlockSurface(so);
}

// Each case has to fail with the same error. The last would need 65536 x 65536 x 4 bytes, which is
// 2^34 and comes to 0 in 32-bit arithmetic, so the size has to be worked out in something wider.
TEST(EngineSurfaceTest, RefusesWhatCannotBeABitmap) {
  struct Case {
    SIZEL size;
    LONG stride;
    ULONG format;
  } cases[] = {
      {{0, 10}, 0, BMF_1BPP},              // no width
      {{10, -1}, 0, BMF_1BPP},             // negative height
      {{10, 10}, 0, 0},                    // no format
      {{10, 10}, 0, BMF_8RLE},             // compressed
      {{100, 1}, 4, BMF_8BPP},             // rows shorter than the width
      {{0x10000, 0x10000}, 0, BMF_32BPP},  // more than 4 GB
  };
  for (const Case &c : cases) {
    // Cleared for each case, so one refusal cannot pass on the error of the one before.
    SetLastError(0);
    EXPECT_EQ(EngCreateBitmap(c.size, c.stride, c.format, 0, nullptr), nullptr) << c.size.cx << "x" << c.size.cy;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  HSURF device = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x1234), {100, 50}, BMF_24BPP);
  ASSERT_NE(device, nullptr);
  SURFOBJ *so = EngLockSurface(device);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x1234));
  // A device surface has no bits of the engine's; the driver finds its own through dhsurf.
  EXPECT_EQ(so->pvBits, nullptr);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngMarkBandingSurface(device));
  EXPECT_TRUE(FindSurface(device)->banding);
  // The handle belongs to no device, so the surface cannot be tied to it.
  EXPECT_FALSE(EngAssociateSurface(device, reinterpret_cast<HDEV>(0x99), HOOK_BITBLT));
  EngDeleteSurface(device);
}

// A clip of three bands: [0,10)x[0,2) and [20,30)x[0,2); [0,30)x[2,4);
// [5,6)x[4,5), [10,12)x[4,5) and [14,15)x[4,5).
quiv::gdi::RectList ThreeBands() {
  // Listed band by band from the top and left to right within a band, so CD_RIGHTDOWN gives them
  // back in this very order.
  return {{0, 0, 10, 2}, {20, 0, 30, 2}, {0, 2, 30, 4}, {5, 4, 6, 5}, {10, 4, 12, 5}, {14, 4, 15, 5}};
}

// Collects the whole enumeration with room for batch rectangles per call. batch has to be at least
// 1: a buffer with no room for a rectangle makes no progress.
std::vector<RECTL> EnumerateAll(CLIPOBJ *pco, ULONG direction, ULONG batch) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, direction, 0);
  // ENUMRECTS declares a single rectangle, so the size is counted from where its array begins.
  std::vector<BYTE> buffer(offsetof(ENUMRECTS, arcl) + batch * sizeof(RECTL));
  auto *rects = reinterpret_cast<ENUMRECTS *>(buffer.data());
  BOOL more;
  // Counts the calls so that an enumeration that keeps promising more fails the test and does not
  // hang it.
  int calls = 0;
  do {
    more = CLIPOBJ_bEnum(pco, ULONG(buffer.size()), &rects->c);
    EXPECT_LE(rects->c, batch);
    // Copied before the more flag is tested, because the last batch comes with FALSE and still
    // holds rectangles.
    for (ULONG i = 0; i < rects->c; ++i) out.push_back((&rects->arcl[0])[i]);
  } while (more && ++calls < 100);
  return out;
}

TEST(ClipObjectTest, EnumeratesInEveryDirectionInBatches) {
  EngineClip clip;
  clip.Set(ThreeBands(), {0, 0, 100, 100});
  EXPECT_EQ(clip.co.iDComplexity, DC_COMPLEX);
  // Six rectangles are past the four that FC_RECT4 allows.
  EXPECT_EQ(clip.co.iFComplexity, FC_COMPLEX);
  EXPECT_EQ(clip.co.iMode, TC_RECTANGLES);
  EXPECT_EQ(clip.co.rclBounds.left, 0);
  EXPECT_EQ(clip.co.rclBounds.bottom, 5);

  // The expected order, worked out from the rectangles themselves: sorted
  // by band (top) and within a band by left, each way round.
  auto expected = [](bool up, bool left) {
    std::vector<RECTL> r;
    for (const RECT &x : ThreeBands()) r.push_back({x.left, x.top, x.right, x.bottom});
    std::stable_sort(r.begin(), r.end(), [&](const RECTL &a, const RECTL &b) {
      if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
      return left ? a.left > b.left : a.left < b.left;
    });
    return r;
  };
  struct Case {
    ULONG direction;
    bool up, left;
  } cases[] = {{CD_RIGHTDOWN, false, false},
               {CD_LEFTDOWN, false, true},
               {CD_RIGHTUP, true, false},
               {CD_LEFTUP, true, true},
               {CD_ANY, false, false}};
  for (const Case &c : cases) {
    // One at a time, in pairs, all six exactly filling the buffer, and with room to spare: the
    // order may not depend on how the batches fall.
    for (ULONG batch : {1u, 2u, 6u, 50u}) {
      std::vector<RECTL> got = EnumerateAll(&clip.co, c.direction, batch);
      std::vector<RECTL> want = expected(c.up, c.left);
      ASSERT_EQ(got.size(), want.size()) << c.direction;
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(std::memcmp(&got[i], &want[i], sizeof(RECTL)) == 0) << "direction " << c.direction << " rect " << i;
    }
  }
  // The count comes back only within the limit.
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, TRUE, CT_RECTANGLES, CD_ANY, 6), 6u);
  // Six rectangles against a limit of 5: the answer is 0xFFFFFFFF, not a count cut short.
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, TRUE, CT_RECTANGLES, CD_ANY, 5), 0xFFFFFFFFu);
  // An enumeration type other than CT_RECTANGLES is refused with the same value.
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, TRUE, 7, CD_ANY, 6), 0xFFFFFFFFu);
  // A buffer without room for a rectangle gives none and no end.
  ULONG only = 0;
  CLIPOBJ_cEnumStart(&clip.co, TRUE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_TRUE(CLIPOBJ_bEnum(&clip.co, sizeof only, &only));
  EXPECT_EQ(only, 0u);
}

TEST(ClipObjectTest, SimpleClipsAndTheEnginesOwn) {
  EngineClip clip;
  clip.Set({{0, 0, 100, 100}}, {0, 0, 100, 100});
  // DC_TRIVIAL means that nothing is cut off: the one rectangle covers the whole of the bounds
  // passed to Set. A smaller one is DC_RECT.
  EXPECT_EQ(clip.co.iDComplexity, DC_TRIVIAL);
  clip.Set({{10, 10, 20, 30}}, {0, 0, 100, 100});
  EXPECT_EQ(clip.co.iDComplexity, DC_RECT);
  std::vector<RECTL> one = EnumerateAll(&clip.co, CD_ANY, 4);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].bottom, 30);
  clip.Set({{0, 0, 1, 1}, {2, 0, 3, 1}}, {0, 0, 100, 100});
  EXPECT_EQ(clip.co.iFComplexity, FC_RECT4);

  // A driver's own clip of EngCreateClip enumerates the bounds it set.
  CLIPOBJ *own = EngCreateClip();
  ASSERT_NE(own, nullptr);
  own->iDComplexity = DC_RECT;
  // The bounds are written straight into the CLIPOBJ, with no call to tell the engine, so the
  // enumeration has to read them when it starts.
  own->rclBounds = {3, 4, 5, 6};
  std::vector<RECTL> bounds = EnumerateAll(own, CD_ANY, 4);
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds[0].right, 5);
  EngDeleteClip(own);
}

TEST(PathObjectTest, EnumeratesRunsOfLinesAndCurvesFigureByFigure) {
  EnginePath path;
  // Path coordinates are in sixteenths of a pixel: 16 is pixel 1.
  path.path.MoveTo({16, 16});
  path.path.LineTo({160, 16});
  path.path.LineTo({160, 160});
  path.path.BezierTo({140, 200}, {100, 200}, {80, 160});
  path.path.CloseFigure();
  path.path.MoveTo({320, 320});
  path.path.LineTo({480, 320});
  path.Finish();
  EXPECT_EQ(path.po.fl, ULONG(PO_BEZIERS));
  // Two lines and one Bézier in the first figure and one line in the second; closing the figure
  // adds none.
  EXPECT_EQ(path.po.cCurves, 4u);

  // A run that begins a figure includes its starting point, so two lines give three points. The
  // curve's run leaves out the point it starts from, which ended the run before it, and opens with
  // its first control point.
  struct Want {
    FLONG flags;
    ULONG count;
    POINTFIX first;
  } want[] = {
      {PD_BEGINSUBPATH, 3, {16, 16}},
      {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3, {140, 200}},
      {PD_BEGINSUBPATH | PD_ENDSUBPATH, 2, {320, 320}},
  };
  PATHOBJ_vEnumStart(&path.po);
  PATHDATA data{};
  for (size_t i = 0; i < 3; ++i) {
    BOOL more = PATHOBJ_bEnum(&path.po, &data);
    // The third run comes with FALSE although it holds data: TRUE promises another run, not that
    // this one is valid.
    EXPECT_EQ(more, i < 2) << i;
    EXPECT_EQ(data.flags, want[i].flags) << i;
    ASSERT_EQ(data.count, want[i].count) << i;
    EXPECT_EQ(data.pptfx[0].x, want[i].first.x) << i;
    EXPECT_EQ(data.pptfx[0].y, want[i].first.y) << i;
  }
  // A call past the end gives an empty run.
  EXPECT_FALSE(PATHOBJ_bEnum(&path.po, &data));
  EXPECT_EQ(data.count, 0u);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(&path.po, &bounds);
  // The bounds join both figures: the left edge is from the first, the bottom from the second.
  EXPECT_EQ(bounds.xLeft, 16);
  EXPECT_EQ(bounds.yBottom, 320);
}

// The pixels of a line as a reference: the major axis step by step, the
// minor coordinate the nearest to the exact line with halves going down,
// worked out with floor division of the negated offset.
std::vector<POINT> ReferencePixels(POINTFIX a, POINTFIX b) {
  // Rounds sixteenths to the nearest pixel with halves going up: 8 gives 1 and -8 gives 0. Floor
  // keeps this the same on both sides of zero.
  auto pixel = [](FIX v) { return LONG(std::floor((v + 8) / 16.0)); };
  LONG x0 = pixel(a.x), y0 = pixel(a.y), x1 = pixel(b.x), y1 = pixel(b.y);
  LONGLONG dx = x1 - x0, dy = y1 - y0;
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // The end pixel is left out, as it belongs to the next line, so a line within one pixel has no
  // steps and no pixels.
  LONGLONG steps = std::max(std::llabs(dx), std::llabs(dy));
  std::vector<POINT> out;
  for (LONGLONG i = 0; i < steps; ++i) {
    LONGLONG along = (xMajor ? dx : dy) > 0 ? i : -i;
    // Subtracting half before the negated floor sends ties down. With dx 4 and dy 2, step 1 is
    // exactly 0.5: num is 0 and minor 0. Step 3 is 1.5: num is -8 over 8 and minor 1.
    LONGLONG num = steps - 2 * i * (xMajor ? dy : dx), den = 2 * steps;
    // Integer division truncates towards zero, so a negative numerator is rounded away from it by
    // hand.
    LONGLONG fl = num >= 0 ? num / den : -((-num + den - 1) / den);  // floor
    LONGLONG minor = -fl;
    out.push_back(xMajor ? POINT{LONG(x0 + along), LONG(y0 + minor)} : POINT{LONG(x0 + minor), LONG(y0 + along)});
  }
  return out;
}

bool InsideList(const quiv::gdi::RectList &rects, POINT p) {
  for (const RECT &r : rects)
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
  // The right and bottom edges are outside, so rectangles that touch do not share pixels.
  return false;
}

TEST(ClipLinesTest, RunsAreTheVisiblePixelsOfEachLine) {
  // A fixed seed, so that a failing trial comes out the same on the next run.
  std::mt19937 random(14);
  // From pixel -10 to pixel 70, beyond the clip's 60 by 50 on every side, so lines also start, end
  // or lie wholly outside it.
  std::uniform_int_distribution<FIX> coordinate(-160, 70 * 16);
  quiv::gdi::RectList clipRects = ThreeBands();
  // Scale the three bands up so lines cross them often.
  for (RECT &r : clipRects) r = {r.left * 2, r.top * 10, r.right * 2, r.bottom * 10};
  EngineClip clip;
  clip.Set(clipRects, {0, 0, 200, 200});
  SURFOBJ surface{};
  surface.sizlBitmap = {200, 200};

  for (int trial = 0; trial < 200; ++trial) {
    EnginePath path;
    std::vector<POINTFIX> points;
    for (int i = 0; i < 4; ++i) points.push_back({coordinate(random), coordinate(random)});
    path.path.MoveTo({points[0].x, points[0].y});
    for (int i = 1; i < 4; ++i) path.path.LineTo({points[i].x, points[i].y});
    path.Finish();

    PATHOBJ_vEnumStartClipLines(&path.po, &clip.co, &surface, nullptr);
    // Small buffers: two runs at most per call.
    BYTE buffer[offsetof(CLIPLINE, arun) + 2 * sizeof(RUN)];
    auto *line = reinterpret_cast<CLIPLINE *>(buffer);
    size_t segment = 0;
    // One flag for each reference pixel of the current line, set by the runs that cover it.
    std::vector<bool> seen;
    POINTFIX lastA{-1, -1};
    BOOL more;
    int guard = 0;
    do {
      more = PATHOBJ_bEnumClipLines(&path.po, sizeof buffer, line);
      // Calls that continue a line repeat its end points, so a new starting point marks the next
      // line. The empty test lets the first line in whatever its start is.
      if (line->ptfxA.x != lastA.x || line->ptfxA.y != lastA.y || seen.empty()) {
        if (!seen.empty()) {
          // Every pixel of the finished segment inside the clip came in a run.
          std::vector<POINT> pixels = ReferencePixels(points[segment], points[segment + 1]);
          for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(seen[i], InsideList(clipRects, pixels[i])) << "trial " << trial << " segment " << segment << " pixel " << i;
          ++segment;
        }
        ASSERT_LT(segment, 3u);
        EXPECT_EQ(line->ptfxA.x, points[segment].x);
        EXPECT_EQ(line->ptfxB.y, points[segment + 1].y);
        // A new line starts with nothing seen; runs count pixels from the line's own start, not
        // from the figure's.
        seen.assign(ReferencePixels(points[segment], points[segment + 1]).size(), false);
        lastA = line->ptfxA;
      }
      for (ULONG r = 0; r < line->c; ++r) {
        RUN run = (&line->arun[0])[r];
        // Both ends of a run are included, so a single pixel has iStart equal to iStop.
        ASSERT_LE(run.iStart, run.iStop);
        ASSERT_LT(size_t(run.iStop), seen.size());
        for (LONG i = run.iStart; i <= run.iStop; ++i) seen[size_t(i)] = true;
      }
    } while (more && ++guard < 10000);
    // The last line has no successor to trigger its check inside the loop, so it is checked here.
    std::vector<POINT> pixels = ReferencePixels(points[segment], points[segment + 1]);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(seen[i], InsideList(clipRects, pixels[i])) << "trial " << trial;
    EXPECT_EQ(segment, 2u);
  }
}

TEST(ClipLinesTest, TheStyleStateRunsOnAlongTheFigure) {
  // Dashes of 3 on, 1 off (style units), one style step per pixel and a
  // denominator of 2: an element of n units lasts 2n steps.
  EnginePath path;
  path.path.MoveTo({0, 0});
  path.path.LineTo({5 * 16, 0});        // 5 pixels across
  path.path.LineTo({5 * 16, 13 * 16});  // then 13 down
  path.path.LineTo({0, 13 * 16});
  path.Finish();
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS attributes{};
  attributes.fl = LA_STYLED;
  attributes.cstyle = 2;
  attributes.pstyle = style;
  // The high word is the element of the style and the low word the steps already taken in it.
  attributes.elStyleState.l = 0x00000001;  // one step into the first dash
  EngineClip clip;
  clip.Set({{0, 0, 100, 100}}, {0, 0, 100, 100});
  SURFOBJ surface{};
  surface.sizlBitmap = {100, 100};
  // Without a device the steps are 1/1 over 1: an element of n units is n
  // steps; the period is 4.
  PATHOBJ_vEnumStartClipLines(&path.po, &clip.co, &surface, &attributes);
  CLIPLINE line{};
  LONG states[3];
  // The clip shows each line whole, in a single run, so one call finishes a line and the next one
  // gives the state at the start of the following line.
  for (LONG &state : states) PATHOBJ_bEnumClipLines(&path.po, sizeof line, &line), state = line.lStyleState;
  EXPECT_EQ(states[0], 0x00000001);  // element 0, step 1
  EXPECT_EQ(states[1], 0x00000002);  // 1 + 5 = 6 = 4 + 2: element 0, step 2
  EXPECT_EQ(states[2], 0x00010000);  // 6 + 13 = 19 = 16 + 3: element 1, step 0
}

// A buffer with no room for a run ends the enumeration of a line that has
// runs (a driver looping on TRUE would never get past it); a line with no
// visible pixel still comes out whole in it.
TEST(ClipLinesTest, ABufferWithoutRoomForARunEndsTheEnumeration) {
  EnginePath path;
  path.path.MoveTo({-20 * 16, 0});
  path.path.LineTo({-10 * 16, 0});  // wholly outside the clip: no runs
  path.path.LineTo({40 * 16, 0});   // inside from x = 0
  path.Finish();
  EngineClip clip;
  clip.Set({{0, 0, 100, 100}}, {0, 0, 100, 100});
  SURFOBJ surface{};
  surface.sizlBitmap = {100, 100};
  PATHOBJ_vEnumStartClipLines(&path.po, &clip.co, &surface, nullptr);
  CLIPLINE line{};
  // Room for the line's header but not for a single run.
  const ULONG noRuns = offsetof(CLIPLINE, arun);
  // TRUE because the second line is still to come.
  EXPECT_TRUE(PATHOBJ_bEnumClipLines(&path.po, noRuns, &line));
  EXPECT_EQ(line.c, 0u);
  EXPECT_EQ(line.ptfxA.x, -20 * 16);
  // Cleared so that the error checked below can come only from the call that follows.
  EngSetLastError(0);
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(&path.po, noRuns, &line));
  EXPECT_EQ(line.c, 0u);
  EXPECT_EQ(EngGetLastError(), ULONG(ERROR_INSUFFICIENT_BUFFER));
  // With room for a run the line is still there to be had.
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(&path.po, sizeof line, &line));
  EXPECT_EQ(line.c, 1u);
  // The line starts at x = -10, so x = 0 is its pixel 10.
  EXPECT_EQ(line.arun[0].iStart, 10);
}

TEST(XlateObjectTest, IndexedSourcesCarryATableOthersTranslateByColour) {
  EnginePalette mono;
  mono.mode = PAL_INDEXED;
  mono.colours = {0x000000, 0xFFFFFF};
  EnginePalette source;
  source.mode = PAL_INDEXED;
  source.colours = {0xFFFFFF, 0x101010, 0xF0F0F0};
  auto table = EngineXlate::Between(source, mono);
  // The table is there because the source is indexed, and the mono flag because the destination
  // has exactly two colours.
  EXPECT_EQ(table->xo.flXlate, ULONG(XO_TABLE | XO_TO_MONO));
  ASSERT_EQ(table->xo.cEntries, 3u);
  EXPECT_EQ(table->xo.pulXlate[0], 1u);
  // 0x101010 is not in the destination and goes to black, index 0; 0xF0F0F0 goes to white, index
  // 1.
  EXPECT_EQ(XLATEOBJ_iXlate(&table->xo, 1), 0u);
  EXPECT_EQ(XLATEOBJ_iXlate(&table->xo, 2), 1u);
  ULONG entries[4] = {};
  // With a null buffer the count comes back whatever room is claimed, here 0.
  EXPECT_EQ(XLATEOBJ_cGetPalette(&table->xo, XO_SRCPALETTE, 0, nullptr), 3u);
  // Three entries but room for two: the copy stops there and returns what it wrote.
  EXPECT_EQ(XLATEOBJ_cGetPalette(&table->xo, XO_SRCPALETTE, 2, entries), 2u);
  EXPECT_EQ(entries[1], 0x101010u);
  // Four asked for, two there: the smaller number is copied.
  EXPECT_EQ(XLATEOBJ_cGetPalette(&table->xo, XO_DESTPALETTE, 4, entries), 2u);
  EXPECT_EQ(entries[1], 0xFFFFFFu);

  EnginePalette bgr;
  bgr.mode = PAL_BGR;
  EnginePalette rgb;
  rgb.mode = PAL_RGB;
  auto computed = EngineXlate::Between(bgr, rgb);
  // Direct colours of different kinds have neither a table nor the trivial flag, so each colour
  // goes through both palettes.
  EXPECT_EQ(computed->xo.flXlate, 0u);
  // Red is 0x11, the high byte in BGR and the low one in RGB, so the outer bytes change places.
  // Between two BGR palettes the value passes unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(&computed->xo, 0x112233), 0x332211u);
  EXPECT_EQ(XLATEOBJ_iXlate(&EngineXlate::Between(bgr, bgr)->xo, 0x112233), 0x112233u);
}

TEST(XformObjectTest, KindsAndPointsBothWays) {
  EngineXform xform;
  XFORML out{};
  EXPECT_EQ(XFORMOBJ_iGetXform(&xform.xo, &out), ULONG(GX_IDENTITY));
  // The transform is built up from here on, the earlier parts staying in place, so each kind has
  // to win over the ones before it.
  xform.transform.dx = 5;
  EXPECT_EQ(XFORMOBJ_iGetXform(&xform.xo, &out), ULONG(GX_OFFSET));
  xform.transform.m11 = 2;
  xform.transform.m22 = 3;
  EXPECT_EQ(XFORMOBJ_iGetXform(&xform.xo, &out), ULONG(GX_SCALE));
  EXPECT_FLOAT_EQ(out.eM22, 3.0f);
  EXPECT_FLOAT_EQ(out.eDx, 5.0f);

  POINTL in[2] = {{1, 1}, {-2, 4}}, got[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&xform.xo, XF_LTOL, 2, in, got));
  // -2 x 2 + 5 = 1 across and 4 x 3 = 12 down.
  EXPECT_EQ(got[1].x, 1);
  EXPECT_EQ(got[1].y, 12);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&xform.xo, XF_LTOFX, 1, in, got));
  // 1 x 2 + 5 = 7 pixels, given in sixteenths.
  EXPECT_EQ(got[0].x, 7 * 16);
  EXPECT_EQ(got[0].y, 3 * 16);
  POINTL fixed[1] = {{7 * 16, 12 * 16}};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&xform.xo, XF_INV_FXTOL, 1, fixed, got));
  // The way back: (7 - 5) / 2 = 1 across and 12 / 3 = 4 down.
  EXPECT_EQ(got[0].x, 1);
  EXPECT_EQ(got[0].y, 4);
  xform.transform.m12 = 0.5;
  EXPECT_EQ(XFORMOBJ_iGetXform(&xform.xo, &out), ULONG(GX_GENERAL));
  EngineXform singular;
  // With m11 at 0 the matrix flattens the plane to a line and has no inverse, so the call fails.
  singular.transform.m11 = 0;
  EXPECT_FALSE(XFORMOBJ_bApplyXform(&singular.xo, XF_INV_LTOL, 1, in, got));
}

}  // namespace
