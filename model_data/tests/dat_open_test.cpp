// Opening model data files: what loads, what is kept between calls, and
// every kind of damaged file being refused.

#include <functional>

#include "dat_fixture.h"

namespace {

using namespace dat_fixture;
using quiv::testing::DatImage;

using OpenTest = DatTest;

TEST_F(OpenTest, OpensAndAnswersTheModel) {
  OpenStandard();
  WCHAR name[DAT_TEXT_SIZE];
  LONG number = 0;
  ASSERT_EQ(S_OK, dat_.GetIndex(u"Printer", name, &number));
  EXPECT_EQ(std::u16string(u"Tintline Test"), name);
  EXPECT_EQ(460, number);
}

TEST_F(OpenTest, NarrowPathOpensTheSameFile) {
  Write(StandardModel());
  ASSERT_EQ(S_OK, dat_.Open(kPath, FALSE, 0));
  char value[DAT_TEXT_SIZE];
  ASSERT_EQ(S_OK, dat_.GetString("Res", value));
  EXPECT_STREQ("300", value);
}

TEST_F(OpenTest, EveryOperationFailsBeforeASuccessfulOpen) {
  Write(StandardModel().General("Extra", "x"));
  WCHAR text[DAT_TEXT_SIZE] = u"untouched";
  LONG number = 7;
  int count = 7;
  BOOL flag = 7;
  EXPECT_EQ(E_FAIL, dat_.GetString(u"Res", text));
  EXPECT_EQ(E_FAIL, dat_.GetInteger(u"Res", &number));
  EXPECT_EQ(E_FAIL, dat_.GetFixed(u"Res", &number));
  EXPECT_EQ(E_FAIL, dat_.GetBoolean(u"Res", &flag));
  EXPECT_EQ(E_FAIL, dat_.SetIndex(u"Media", nullptr, 3));
  EXPECT_EQ(E_FAIL, dat_.SetIndex(u"Printer", nullptr, 3));
  EXPECT_EQ(E_FAIL, dat_.GetIndex(u"Printer", text, &number));
  EXPECT_EQ(E_FAIL, dat_.GetDefaultIndex(u"Media", text, &number));
  EXPECT_EQ(E_FAIL, dat_.GetAllowedIndex(u"Media", 0, text, &number));
  EXPECT_EQ(E_FAIL, dat_.GetAllowedCount(u"Media", &count));
  EXPECT_EQ(std::u16string(u"untouched"), text);
  EXPECT_EQ(7, number);
  EXPECT_EQ(7, count);
  EXPECT_EQ(7, flag);
  // A failed open leaves the object unopened as well.
  EXPECT_EQ(E_FAIL, dat_.Open(u"C:\\Model\\missing.dat", FALSE, 0));
  EXPECT_EQ(E_FAIL, dat_.GetString(u"Res", text));
}

TEST_F(OpenTest, SecondCallAddsASectionAndKeepsTheGeneralSection) {
  DatImage image = StandardModel().Image();
  image.WriteTo(machine_, kPath);
  ASSERT_EQ(S_OK, dat_.Open(kWidePath, FALSE, 2));
  EXPECT_EQ(u"300", String(u"Res"));
  EXPECT_EQ(u"<none>", String(u"MediaName"));
  // Another model name in the same layout: the general section is not
  // read again, section 5 is.
  image.PutInBlock8(DatImage::kGeneral, image.FindText(DatImage::kGeneral, "Tintline Test") + 12, 'x');
  image.WriteTo(machine_, kPath);
  ASSERT_EQ(S_OK, dat_.Open(kWidePath, FALSE, 5));
  EXPECT_EQ(u"plain", String(u"MediaName"));
  EXPECT_EQ(u"300", String(u"Res"));
  WCHAR name[DAT_TEXT_SIZE];
  ASSERT_EQ(S_OK, dat_.GetIndex(u"Printer", name, nullptr));
  EXPECT_EQ(std::u16string(u"Tintline Test"), name);
}

TEST_F(OpenTest, AnotherFileIsRefusedOnceOneIsHeld) {
  OpenStandard();
  machine_.WriteFile("C:\\Model\\other.dat", StandardModel().General("Other", "1").Build());
  EXPECT_EQ(E_FAIL, dat_.Open(u"C:\\Model\\other.dat", FALSE, 0));
  EXPECT_EQ(u"<none>", String(u"Other"));
  // The held file under another spelling of its name is the same file.
  EXPECT_EQ(S_OK, dat_.Open(u"c:\\model\\MODEL.DAT", FALSE, 0));
  EXPECT_EQ(u"300", String(u"Res"));
}

TEST_F(OpenTest, SectionNumbersOutsideTheSlotsFail) {
  Write(StandardModel());
  EXPECT_EQ(E_FAIL, dat_.Open(kWidePath, FALSE, -1));
  EXPECT_EQ(E_FAIL, dat_.Open(kWidePath, FALSE, 16));
  // An absent section is no failure.
  EXPECT_EQ(S_OK, dat_.Open(kWidePath, FALSE, 9));
  EXPECT_EQ(u"<none>", String(u"Res"));
}

TEST_F(OpenTest, LoadedSectionsStayWhenALaterLoadFails) {
  DatImage image = StandardModel().Image();
  image.WriteTo(machine_, kPath);
  ASSERT_EQ(S_OK, dat_.Open(kWidePath, FALSE, 2));
  // Section 3 now names a feature that does not exist.
  int entry = DatImage::SectionEntry(3);
  image.PutInBlock8(entry, image.FindText(entry, "PaperSize"), 'p');
  image.WriteTo(machine_, kPath);
  EXPECT_EQ(E_FAIL, dat_.Open(kWidePath, FALSE, 3));
  EXPECT_EQ(u"300", String(u"Res"));
  EXPECT_EQ(u"<none>", String(u"Width"));
}

TEST_F(OpenTest, ModelKeysAreRequired) {
  struct Case {
    const char *name;
    DatBuilder builder;
  };
  DatBuilder noName, noNumber, badNumber;
  noName.General("PrinterNo", "460").Feature("Media", {{"Plain", "1"}});
  noNumber.General("Printer", "Tintline").Feature("Media", {{"Plain", "1"}});
  badNumber.General("Printer", "Tintline").General("PrinterNo", "99999999999").Feature("Media", {{"Plain", "1"}});
  const Case cases[] = {{"no Printer", noName}, {"no PrinterNo", noNumber}, {"PrinterNo past 32 bits", badNumber}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CDatFile dat;
    c.builder.WriteTo(machine_, kPath);
    EXPECT_EQ(E_FAIL, dat.Open(kWidePath, FALSE, 0));
  }
}

TEST_F(OpenTest, ModelNameIsCutTo99Characters) {
  std::string longName(120, 'n');
  DatBuilder b;
  b.Model(longName, 1).Feature("Media", {{"Plain", "1"}});
  Write(b);
  ASSERT_EQ(S_OK, dat_.Open(kWidePath, FALSE, 0));
  WCHAR name[DAT_TEXT_SIZE];
  ASSERT_EQ(S_OK, dat_.GetIndex(u"Printer", name, nullptr));
  EXPECT_EQ(std::u16string(99, u'n'), name);
}

// Damage that breaks the layout: Open fails and nothing is read out of
// bounds (the sanitizers watch the second part).
struct Damage {
  const char *name;
  std::function<void(DatImage &)> apply;
};

size_t ConstraintTable(const DatImage &image, int section) { return image.InBlock16(DatImage::SectionEntry(section), 2); }

const Damage kDamage[] = {
    {"file shorter than the header", [](DatImage &i) { i.Truncate(100); }},
    {"non-zero header byte", [](DatImage &i) { i.Put8(127, 1); }},
    {"short directory", [](DatImage &i) { i.Truncate(200); }},
    {"block past the end of the file", [](DatImage &i) { i.Truncate(i.Bytes().size() - 1); }},
    {"block offset past 4 GB", [](DatImage &i) { i.SetDirectory(DatImage::kGeneral, 0xFFFFFFF0u, 16); }},
    {"no feature table", [](DatImage &i) { i.SetDirectory(DatImage::kFeatureTable, 0, 0); }},
    {"no general section", [](DatImage &i) { i.SetDirectory(DatImage::kGeneral, 0, 0); }},
    {"feature pool past the block", [](DatImage &i) { i.PutInBlock16(DatImage::kFeatureTable, 0, 0xFFFF); }},
    {"feature count past the block", [](DatImage &i) { i.PutInBlock16(DatImage::kFeatureTable, 2, 0x7FFF); }},
    {"option count past the block", [](DatImage &i) { i.PutInBlock16(DatImage::kFeatureTable, 6, 0x4000); }},
    {"option name past the pool", [](DatImage &i) { i.PutInBlock16(DatImage::kFeatureTable, 8, 0xFFF0); }},
    {"option value past the pool", [](DatImage &i) { i.PutInBlock16(DatImage::kFeatureTable, 10, 0xFFF0); }},
    {"text without terminator",
     [](DatImage &i) { i.PutInBlock8(DatImage::kFeatureTable, i.BlockSize(DatImage::kFeatureTable) - 1, 'x'); }},
    {"block of one byte", [](DatImage &i) { i.SetDirectory(DatImage::kGeneral, i.BlockOffset(DatImage::kGeneral), 1); }},
    {"general key count past the block", [](DatImage &i) { i.PutInBlock16(DatImage::kGeneral, 6, 0x7FFF); }},
    {"general section with a reference", [](DatImage &i) { i.PutInBlock16(DatImage::kGeneral, 4, 1); }},
    {"general section with a constraint table", [](DatImage &i) { i.PutInBlock16(DatImage::kGeneral, 2, 6); }},
    {"general value past the block", [](DatImage &i) { i.PutInBlock16(DatImage::kGeneral, 12, 0xFFF0); }},
    {"section pool past the block", [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(3), 0, 0xFFF0); }},
    {"reference count past the block", [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(3), 4, 0x7FFF); }},
    {"reference to a missing feature",
     [](DatImage &i) {
       int e = DatImage::SectionEntry(3);
       i.PutInBlock8(e, i.FindText(e, "PaperSize") + 8, 'X');
     }},
    {"key name past the pool", [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(3), 10, 0xFFF0); }},
    {"row count past the block", [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(3), 12, 0x7FFF); }},
    {"row value past the pool", [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(3), 16, 0xFFF0); }},
    {"constraint table past the block", [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(2), 2, 0xFFF0); }},
    {"constraint row count past the block",
     [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(2), ConstraintTable(i, 2), 0x7FFF); }},
    {"allowed count past the block",
     [](DatImage &i) { i.PutInBlock16(DatImage::SectionEntry(2), ConstraintTable(i, 2) + 2 + 2 * 3 + 2, 0x7FFF); }},
};

class DamagedFileTest : public DatTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsRefused) {
  DatImage image = StandardModel().Image();
  GetParam().apply(image);
  image.WriteTo(machine_, kPath);
  EXPECT_EQ(E_FAIL, dat_.Open(kWidePath, FALSE, 0));
  EXPECT_EQ(u"<none>", String(u"Res"));
}

INSTANTIATE_TEST_SUITE_P(Layout, DamagedFileTest, ::testing::ValuesIn(kDamage), [](const auto &info) {
  std::string name;
  for (const char *p = info.param.name; *p; ++p) name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST_F(OpenTest, ConstrainedSectionWithMoreThanEightReferencesIsRefused) {
  DatBuilder b = StandardModel();
  std::vector<std::string> nine;
  for (int i = 0; i < 9; ++i) {
    std::string name = "F" + std::to_string(i);
    b.Feature(name, {{"On", "1"}});
    nine.push_back(name);
  }
  b.Section(4, nine);
  DatImage image = b.Image();
  // Point the constraint table at the key count (0): a table of no rows.
  int e = DatImage::SectionEntry(4);
  image.PutInBlock16(e, 2, 6 + 2 * 9);
  image.WriteTo(machine_, kPath);
  EXPECT_EQ(E_FAIL, dat_.Open(kWidePath, FALSE, 0));
  // Without the table the same section loads.
  CDatFile plain;
  b.WriteTo(machine_, kPath);
  EXPECT_EQ(S_OK, plain.Open(kWidePath, FALSE, 0));
}

TEST_F(OpenTest, ConstraintTableWithoutRowsGovernsNothing) {
  DatBuilder b;
  b.Model("Tintline", 1).Feature("Media", {{"Plain", "1"}});
  b.Section(1, {"Media"});
  b.EmptyConstraints(1);
  Write(b);
  ASSERT_EQ(S_OK, dat_.Open(kWidePath, FALSE, 0));
  int count = -1;
  EXPECT_EQ(E_FAIL, dat_.GetAllowedCount(u"Media", &count));
  EXPECT_EQ(E_FAIL, dat_.SetIndex(u"Media", u"Plain", 0));
}

}  // namespace
