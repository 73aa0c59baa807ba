// The code pages the layer converts: the single-byte tables (1251, 1252,
// 866, 437) and UTF-8.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quiv::strings {

struct BestFit {
  char16_t wide;
  unsigned char byte;
};

struct SingleByteTable {
  UINT id;
  const char16_t *high;  // characters of the bytes 0x80..0xFF
  const BestFit *bestFit;
  size_t bestFitCount;
};

extern const SingleByteTable kSingleByteTables[];
extern const size_t kSingleByteTableCount;

class CodePage {
 public:
  // The code page of an identifier, CP_ACP, CP_OEMCP and CP_THREAD_ACP
  // resolved; null when the layer does not have it.
  static const CodePage *Find(UINT id);

  UINT Id() const { return id_; }
  bool IsUtf8() const { return table_ == nullptr; }

  // Single-byte pages only.
  char16_t Decode(unsigned char byte) const { return byte < 0x80 ? byte : table_->high[byte - 0x80]; }
  // The byte of a character: one that converts back to it, or with
  // bestFit a look-alike; false when there is none.
  bool Encode(char16_t c, bool bestFit, unsigned char *byte) const;

  CodePage(UINT id, const SingleByteTable *table) : id_(id), table_(table) {}

 private:
  UINT id_;
  const SingleByteTable *table_;
};

// The machine's ANSI and OEM code pages.
UINT MachineAnsiCodePage();
UINT MachineOemCodePage();

// Whole-text conversion through a code page; unmappable characters become
// '?'. An unknown code page converts as the machine's ANSI page.
std::u16string DecodeText(UINT codePage, std::string_view text);
std::string EncodeText(UINT codePage, std::u16string_view text);

}  // namespace quiv::strings
