// The typed records of the spool segments read into property lists: every
// kind of entry, the two size encodings, the limits, and records cut short.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "property_list.h"
#include "test_machine.h"

namespace {

using quiv::testing::TestMachine;

// A typed record's body as the spool side writes it (behind the type byte).
class RecordBuilder {
 public:
  // Each call files its entry under its group, so calls may come in any order and Bytes still puts
  // the flags first and the texts last.
  RecordBuilder &Flag(const std::string &key, DWORD value) { return Entry(0, key, Dword(value)); }
  RecordBuilder &Integer(const std::string &key, DWORD value) { return Entry(1, key, Dword(value)); }
  RecordBuilder &Size(const std::string &key, const std::string &encoded) { return Entry(2, key, encoded); }
  RecordBuilder &Text(const std::string &key, BYTE kind, const std::string &bytes) {
    // A text's value is its kind byte, a four-byte length, then the bytes without a terminator.
    return Entry(3, key, std::string(1, char(kind)) + Dword(DWORD(bytes.size())) + bytes);
  }
  std::string Bytes() const {
    std::string out;
    // A count is one byte, so a group can hold at most 255 entries.
    for (int g = 0; g < 4; ++g) out += char(groups_[g].size());
    for (int g = 0; g < 4; ++g)
      for (const std::string &entry : groups_[g]) out += entry;
    return out;
  }
  static std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char *>(&value), 4); }

 private:
  RecordBuilder &Entry(int group, const std::string &key, const std::string &value) {
    // Writes the key at its full length, even beyond 32 bytes, so that the cutting is left to the
    // reader.
    groups_[group].push_back(Dword(DWORD(key.size())) + key + value);
    return *this;
  }
  std::vector<std::string> groups_[4];
};

// Two bytes for each UTF-16 unit and no terminator, in the machine's own byte order.
std::string Utf16(const std::u16string &text) {
  return std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2);
}

// The bytes in a block of their own, so that reading past them is caught.
struct View {
  // Allocated at exactly the size of the bytes, with no slack behind them. Empty input gives a
  // block of no bytes, which the shortest cut below needs.
  explicit View(const std::string &bytes) : data(new BYTE[bytes.size()]), size(bytes.size()) {
    std::memcpy(data.get(), bytes.data(), bytes.size());
  }
  std::unique_ptr<BYTE[]> data;
  size_t size;
};

TEST(PropertyListTest, ReadsEveryKindOfEntry) {
  // The bytes expected for the Cyrillic text hold only in this code page, as GetString converts to
  // the ANSI code page of the machine.
  TestMachine machine;  // code page 1251
  const std::string record = RecordBuilder()
                                 .Flag("Banner", 1)
                                 .Integer("CopyCount", 3)
                                 .Size("PaperWidth", RecordBuilder::Dword(DWORD(2100000)))
                                 .Size("Offset", RecordBuilder::Dword(DWORD(-25000)))
                                 .Text("Document", 1, Utf16(u"Отчёт"))
                                 .Text("Port", 0, "LPT1:")
                                 .Bytes();
  // The 48 bytes in front make an offset from the view's start differ from one within the record,
  // and the bytes behind show that reading stops at the record's end.
  const std::string file = std::string(48, 'h') + record + "next";
  View view(file);
  PropertyList list(PropertyList::kDocumentEntries);
  EXPECT_EQ(record.size(), ReadTypedRecord(view.data.get() + 48, view.data.get() + view.size, view.data.get(), 7, list));
  // The keys are asked for in another case than they were written in.
  EXPECT_EQ(1, list.GetInteger("banner"));
  EXPECT_EQ(3, list.GetInteger("COPYCOUNT"));
  EXPECT_DOUBLE_EQ(210.0, list.GetReal("PaperWidth"));
  EXPECT_DOUBLE_EQ(-2.5, list.GetReal("Offset"));
  EXPECT_EQ("\xCE\xF2\xF7\xB8\xF2", list.GetString("Document")) << "UTF-16 text in the ANSI code page";
  // Holds only after the GetString above, which converts the entry; straight after reading it is
  // still kPropertyWideString.
  EXPECT_EQ(kPropertyString, list.Find("Document")->kind);
  EXPECT_EQ("LPT1:", list.GetString("Port"));
  EXPECT_EQ(0, list.GetInteger("Missing"));
  EXPECT_EQ("", list.GetString("Missing"));
  // An integer's value can be found again in the file for writing back.
  DWORD stored;
  // The value lies at 79: 48 bytes in front, 4 counts, 14 for the Banner entry, then 4 for the key
  // length and 9 for the key.
  std::memcpy(&stored, view.data.get() + list.Find("CopyCount")->dwFileOffset, 4);
  EXPECT_EQ(3u, stored);
}

TEST(PropertyListTest, VersionSixSizesAreDoubles) {
  // Stored as the 8 raw bytes of the double, without the factor of 10000. Reading them as version
  // 7 would take only 4 bytes, and the returned size would no longer match.
  const double width = 215.9;
  const std::string record =
      RecordBuilder().Size("PaperWidth", std::string(reinterpret_cast<const char *>(&width), sizeof width)).Bytes();
  View view(record);
  PropertyList list(PropertyList::kPageEntries);
  EXPECT_EQ(record.size(), ReadTypedRecord(view.data.get(), view.data.get() + view.size, view.data.get(), 6, list));
  EXPECT_DOUBLE_EQ(215.9, list.GetReal("PaperWidth"));
}

TEST(PropertyListTest, KeepsWhatItsLimitsAllow) {
  RecordBuilder builder;
  // With the two entries below this makes 22: more than a page list holds, fewer than a document
  // list. The long key and the long text come after the first 16, so only the document list can
  // show how they are cut.
  for (int i = 0; i < 20; ++i) builder.Integer("Key" + std::to_string(i), DWORD(i));
  builder.Integer(std::string(40, 'K'), 7).Text("Long", 0, std::string(300, 't'));
  const std::string record = builder.Bytes();
  View view(record);
  PropertyList page(PropertyList::kPageEntries);
  // Six entries are dropped, yet the whole record is counted as read.
  EXPECT_EQ(record.size(), ReadTypedRecord(view.data.get(), view.data.get() + view.size, view.data.get(), 7, page));
  ASSERT_EQ(16u, page.Entries().size()) << "entries beyond a page's 16 are dropped";
  EXPECT_EQ(15, page.GetInteger("Key15"));

  PropertyList document(PropertyList::kDocumentEntries);
  ReadTypedRecord(view.data.get(), view.data.get() + view.size, view.data.get(), 7, document);
  // Asking with all 40 letters would find nothing, since the stored key has only 32.
  EXPECT_EQ(7, document.GetInteger(std::string(32, 'K').c_str())) << "a key keeps its first 32 bytes";
  EXPECT_EQ(std::string(256, 't'), document.GetString("Long"));
}

// A record cut anywhere is refused, never read past the view's end.
TEST(PropertyListTest, ARecordCutShortIsRefused) {
  // One entry of each group, so that the cuts fall into counts, key lengths, keys and every kind
  // of value.
  const std::string record = RecordBuilder()
                                 .Flag("Banner", 1)
                                 .Integer("CopyCount", 2)
                                 .Size("Width", RecordBuilder::Dword(5))
                                 .Text("Name", 0, "job")
                                 .Bytes();
  // The record has 64 bytes, so the cuts run from 0 to 63; the full length is left out because it
  // would be accepted.
  for (size_t cut = 0; cut < record.size(); ++cut) {
    View view(record.substr(0, cut));
    PropertyList list(PropertyList::kDocumentEntries);
    // Only the return value is checked: a late cut leaves the entries before it in the list.
    EXPECT_EQ(0u, ReadTypedRecord(view.data.get(), view.data.get() + view.size, view.data.get(), 7, list)) << "cut at " << cut;
  }
}

}  // namespace
