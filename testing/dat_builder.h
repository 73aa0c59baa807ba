// Model data files for tests: a builder over the model data writer, and
// the built bytes with their block layout so that tests can damage chosen
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dat_writer.h"

namespace quiv::testing {

class TestMachine;

using dat::DatConstraintRow;
using dat::DatKeyRow;
using dat::DatOption;

// A built file: its bytes and where its blocks are.
class DatImage {
 public:
  static constexpr int kFeatureTable = 0;
  static constexpr int kGeneral = 1;
  static int SectionEntry(int section) { return section + 1; }

  DatImage(std::string bytes, const dat::DatLayout &layout) : bytes_(std::move(bytes)), layout_(layout) {}

  const std::string &Bytes() const { return bytes_; }
  uint32_t BlockOffset(int entry) const { return layout_.offset[entry]; }
  uint16_t BlockSize(int entry) const { return layout_.size[entry]; }
  uint16_t InBlock16(int entry, size_t at) const {
    size_t p = BlockOffset(entry) + at;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes_.at(p)) | static_cast<uint8_t>(bytes_.at(p + 1)) << 8);
  }
  // Offset inside a block of the first occurrence of a NUL-terminated text
  // (searched with its terminator); throws when it is not there.
  size_t FindText(int entry, std::string_view text) const;

  // Damage at absolute file offsets.
  DatImage &Put8(size_t at, uint8_t value);
  DatImage &Put16(size_t at, uint16_t value);
  DatImage &Put32(size_t at, uint32_t value);
  DatImage &Truncate(size_t size);
  // Damage at an offset inside a block.
  DatImage &PutInBlock16(int entry, size_t at, uint16_t value) { return Put16(BlockOffset(entry) + at, value); }
  DatImage &PutInBlock8(int entry, size_t at, uint8_t value) { return Put8(BlockOffset(entry) + at, value); }
  // Sets a block's directory entry.
  DatImage &SetDirectory(int entry, uint32_t offset, uint16_t size);

  // Writes the bytes to a Windows path of the machine.
  void WriteTo(const TestMachine &machine, const std::string &windowsPath) const;

 private:
  std::string bytes_;
  dat::DatLayout layout_;
};

class DatBuilder {
 public:
  DatBuilder &Feature(const std::string &name, const std::vector<DatOption> &options);
  DatBuilder &General(const std::string &key, const std::string &value);
  // The general keys Printer and PrinterNo.
  DatBuilder &Model(const std::string &name, int number);
  DatBuilder &Section(int section, const std::vector<std::string> &references);
  DatBuilder &Key(int section, const std::string &key, const std::vector<DatKeyRow> &rows);
  // A key of a section without references: one row, the value.
  DatBuilder &Key(int section, const std::string &key, const std::string &value);
  DatBuilder &Constraint(int section, const DatConstraintRow &row);
  // A constraint table without rows.
  DatBuilder &EmptyConstraints(int section);

  // Throws dat::DatWriteError for what the format does not allow.
  DatImage Image() const;
  std::string Build() const { return Image().Bytes(); }
  void WriteTo(const TestMachine &machine, const std::string &windowsPath) const { Image().WriteTo(machine, windowsPath); }

 private:
  dat::DatWriter writer_;
};

}  // namespace quiv::testing
