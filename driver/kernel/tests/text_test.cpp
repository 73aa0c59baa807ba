// Text through a printer DC: by font name when the user allows it and the
// printer has the family, else as strips of glyphs rendered into the band.
// The printer's jobs go through fontloop.dll, which answers the driver's
// font queries from the printer data value "PrinterFonts".
#include "drawrec_fixture.h"

#include <algorithm>

#include "drawrec.h"

namespace {

using namespace drawrec_test;

// The narrow spelling of the path that Open gives as the document's output file. Close reads the
// stream back from here, so the two must change together.
const char kTextOutput[] = "C:\\Output\\text.bin";

// Each test draws between Open and Close. Close loads the output file into stream_ and splits it
// into records_; Texts, Head and Dump work from those two members, so they describe the last
// closed document.
class TextTest : public DrawrecTest {
 protected:
  std::string SpoolerSide() const override { return "fontloop.dll"; }
  bool DirectDevice() const override { return false; }

  void SetUp() override {
    // Only a default: a test may still change devmode_ until Open, which hands it to CreateDCW.
    devmode_.UserModeText = 1;
    DrawrecTest::SetUp();
    quiv::testing::InstallProgram(machine_, "drawrec.dll", driverFolder_ + "\\drawrec.dll");
    SetPrinterFonts("Arial|Liberation Sans|DejaVu Sans|Courier New");
    SetPrinterDataA(printer_, const_cast<LPSTR>("LogWrites"), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char *>("1")), 2);
  }
  // A failed ASSERT can end a test before Close, which leaves a DC to delete here. Close sets dc_
  // to null so that it isn't deleted twice.
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    DrawrecTest::TearDown();
  }

  // Replaces the whole list, whose family names are separated by bars. The size passed counts the
  // terminating NUL, as REG_SZ data requires.
  void SetPrinterFonts(const std::string &fonts) {
    SetPrinterDataA(printer_, const_cast<LPSTR>("PrinterFonts"), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char *>(fonts.c_str())), DWORD(fonts.size() + 1));
  }
  // A printer DC with a document and a page open, on devmode_.
  void Open() {
    dc_ = CreateDCW(u"WINSPOOL", u"Tintline 460", nullptr, &devmode_.dm);
    ASSERT_NE(nullptr, dc_) << GetLastError();
    DOCINFOW doc = {sizeof doc, u"Text", u"C:\\Output\\text.bin", nullptr, 0};
    ASSERT_GT(StartDocW(dc_, &doc), 0);
    ASSERT_GT(StartPage(dc_), 0);
  }
  // Ends the page and the document: the stream's records.
  void Close() {
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    DeleteDC(dc_);
    dc_ = nullptr;
    // Read only after EndDoc and DeleteDC, when the job's output has been ended.
    stream_ = machine_.ReadFile(kTextOutput);
    records_ = SplitRecords(stream_);
  }
  std::vector<Record> Texts() const {
    std::vector<Record> texts;
    for (const Record &r : records_)
      if (r.type == REC_TEXTOUT) texts.push_back(r);
    return texts;
  }
  // Record::at is a byte offset into stream_. The head is copied out instead of cast in place, so
  // the offset needs no alignment.
  TextOutRecord Head(const Record &r) const {
    TextOutRecord head;
    memcpy(&head, stream_.data() + r.at, sizeof head);
    return head;
  }
  size_t Queries() {
    char log[8192] = {};
    DWORD type = 0, needed = 0;
    GetPrinterDataA(printer_, const_cast<LPSTR>("SplLog"), &type, reinterpret_cast<LPBYTE>(log), sizeof log - 1, &needed);
    const std::string text = log;
    size_t count = 0;
    for (size_t at = text.find("Write 68"); at != std::string::npos; at = text.find("Write 68", at + 1)) ++count;
    return count;
  }
  std::string Dump() const { return recdump::Describe(stream_); }

  HDC dc_ = nullptr;
  std::string stream_;
  std::vector<Record> records_;
};

// The negative lfHeight asks for a character height in pixels instead of a cell height. The
// escapement is in tenths of a degree.
HFONT Font(int height, const char16_t *face = u"Arial", int escapement = 0, bool underline = false) {
  LOGFONTW lf = {};
  lf.lfHeight = -height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  std::u16string name(face);
  // Copies no terminator: the zeroed structure supplies it, so a face name may have at most 31
  // characters.
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

TEST_F(TextTest, PrinterFontsTakeTheTextByNameAndTheRestGoesAsGlyphs) {
  Open();
  // An escapement of 6 is 0.6 degrees. Even this small turn makes eM12 and eM21 non-zero, which
  // KeepsItsAspect refuses.
  HFONT upright = Font(50), tilted = Font(50, u"Arial", 6);
  HGDIOBJ old = SelectObject(dc_, upright);
  SetBkMode(dc_, TRANSPARENT);  // a turned baseline reaches the driver only without a background
  ASSERT_TRUE(TextOutW(dc_, 100, 100, u"abc", 3));
  const char16_t withNul[] = {u'a', 0, u'b'};
  ASSERT_TRUE(TextOutW(dc_, 100, 300, withNul, 3));
  SelectObject(dc_, tilted);
  ASSERT_TRUE(TextOutW(dc_, 100, 500, u"abc", 3));
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // DC.
  SelectObject(dc_, old);
  DeleteObject(upright);
  DeleteObject(tilted);
  Close();
  const std::vector<Record> texts = Texts();
  // At least three and not exactly three: a string sent as glyphs gives one record for each strip
  // it is cut into.
  ASSERT_GE(texts.size(), 3u) << Dump();
  EXPECT_EQ("", recdump::CheckGroups(stream_)) << Dump();

  // By name: the head, the font block, the face, the characters and the
  // positions, 146 + N + 10 G bytes.
  const Record &byName = texts[0];
  const TextOutRecord head = Head(byName);
  ASSERT_EQ(kTextByFontName, head.kind) << Dump();
  TextByFontBlock font;
  memcpy(&font, stream_.data() + byName.at + sizeof head, sizeof font);
  // The offsets in the font block count from the block's own start, so the head's size is added
  // each time.
  const char16_t *face = reinterpret_cast<const char16_t *>(stream_.data() + byName.at + sizeof head + font.faceOffset);
  const size_t faceBytes = (std::char_traits<char16_t>::length(face) + 1) * 2;
  // Each glyph takes 2 bytes for its character and 8 for its position, and the 146 includes the
  // NUL after the characters. "Arial" takes 12 bytes with its NUL, so this record has 146 + 12 +
  // 30 = 188 bytes.
  EXPECT_EQ(146 + faceBytes + 30, byName.size);
  EXPECT_EQ(byName.size, head.length);
  EXPECT_EQ(kTextVersion, head.version);
  EXPECT_EQ(3u, font.glyphCount);
  EXPECT_EQ(sizeof font, font.faceOffset);
  EXPECT_EQ(sizeof font + faceBytes, font.charsOffset);
  // The 8 bytes are three characters and their NUL, two bytes each.
  EXPECT_EQ(sizeof font + faceBytes + 8, font.positionsOffset);
  EXPECT_EQ(std::u16string(u"abc"),
            std::u16string(reinterpret_cast<const char16_t *>(stream_.data() + byName.at + sizeof head + font.charsOffset), 3));
  int32_t firstX;
  memcpy(&firstX, stream_.data() + byName.at + sizeof head + font.positionsOffset, sizeof firstX);
  EXPECT_EQ(100, firstX);
  // Element 3 is eM22, the vertical scale, which KeepsItsAspect needs to be positive.
  EXPECT_GT(font.transform[3], 0.0f);

  // A NUL in the text and a tilted font: glyphs.
  for (size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(kTextGlyphBitmap, Head(texts[i]).kind) << i << "\n" << Dump();
}

TEST_F(TextTest, WithoutTheUsersPermissionOrThePrintersFontTextGoesAsGlyphs) {
  // Each round takes away one condition. Round 0 withholds the permission while Arial is still
  // listed; round 1 grants it but lists only Courier New, so the query for Arial fails.
  for (int round = 0; round < 2; ++round) {
    devmode_.UserModeText = round == 0 ? 0 : 1;
    if (round == 1) SetPrinterFonts("Courier New");
    Open();
    HFONT font = Font(50);
    HGDIOBJ old = SelectObject(dc_, font);
    ASSERT_TRUE(TextOutW(dc_, 100, 100, u"abc", 3));
    SelectObject(dc_, old);
    DeleteObject(font);
    Close();
    const std::vector<Record> texts = Texts();
    ASSERT_FALSE(texts.empty()) << Dump();
    for (const Record &r : texts) EXPECT_EQ(kTextGlyphBitmap, Head(r).kind) << round << "\n" << Dump();
  }
}

TEST_F(TextTest, TallTextGoesInStripsOfTheBandsHeightAndLeavesTheBandWhite) {
  // 4800 x 6600 pixels: a band of 412 lines.
  devmode_.PrintableWidth = 4800;
  devmode_.PrintableHeight = 6600;
  devmode_.UserModeText = 0;
  Open();
  HFONT font = Font(900);
  HGDIOBJ old = SelectObject(dc_, font);
  SetBkMode(dc_, OPAQUE);
  // 1000 lines high, and so more than two bands of 412.
  RECT box = {100, 1000, 1100, 2000};
  ASSERT_TRUE(ExtTextOutW(dc_, 100, 1000, ETO_OPAQUE | ETO_CLIPPED, &box, u"H", 1, nullptr));
  SelectObject(dc_, old);
  DeleteObject(font);
  Close();
  std::vector<LONG> heights;
  for (const Record &r : Texts()) {
    const TextOutRecord head = Head(r);
    heights.push_back(head.background.bottom - head.background.top);
    // A row starts at the byte that holds the left edge and is padded to four bytes. For left 100
    // and right 1100 that is 138 - 12 = 126 bytes, padded to 128.
    const size_t row = ((size_t(head.background.right) + 7) / 8 - size_t(head.background.left) / 8 + 3) / 4 * 4;
    EXPECT_EQ(sizeof head + row * size_t(heights.back()), r.size);
  }
  // The strips are counted from the top of the box, not from multiples of the band height: 1000 to
  // 1412, 1412 to 1824, and the remaining 176 lines to 2000.
  EXPECT_EQ(heights, (std::vector<LONG>{412, 412, 176})) << Dump();
}

}  // namespace
