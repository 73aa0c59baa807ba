#include "dat_builder.h"

#include <stdexcept>

#include "test_machine.h"

namespace quiv::testing {

size_t DatImage::FindText(int entry, std::string_view text) const {
  std::string needle(text);
  needle.push_back('\0');
  std::string_view block(bytes_.data() + BlockOffset(entry), BlockSize(entry));
  size_t at = block.find(needle);
  if (at == std::string_view::npos) throw std::invalid_argument("text not in block: " + std::string(text));
  return at;
}

DatImage &DatImage::Put8(size_t at, uint8_t value) {
  bytes_.at(at) = static_cast<char>(value);
  return *this;
}

DatImage &DatImage::Put16(size_t at, uint16_t value) {
  Put8(at, static_cast<uint8_t>(value & 0xFF));
  return Put8(at + 1, static_cast<uint8_t>(value >> 8));
}

DatImage &DatImage::Put32(size_t at, uint32_t value) {
  Put16(at, static_cast<uint16_t>(value & 0xFFFF));
  return Put16(at + 2, static_cast<uint16_t>(value >> 16));
}

DatImage &DatImage::Truncate(size_t size) {
  if (size < bytes_.size()) bytes_.resize(size);
  return *this;
}

DatImage &DatImage::SetDirectory(int entry, uint32_t offset, uint16_t size) {
  Put32(128 + 6 * entry, offset);
  return Put16(128 + 6 * entry + 4, size);
}

void DatImage::WriteTo(const TestMachine &machine, const std::string &windowsPath) const {
  machine.WriteFile(windowsPath, bytes_);
}

DatBuilder &DatBuilder::Feature(const std::string &name, const std::vector<DatOption> &options) {
  writer_.AddFeature(name, options);
  return *this;
}

DatBuilder &DatBuilder::General(const std::string &key, const std::string &value) {
  writer_.AddGeneral(key, value);
  return *this;
}

DatBuilder &DatBuilder::Model(const std::string &name, int number) {
  writer_.AddGeneral("Printer", name);
  return General("PrinterNo", std::to_string(number));
}

DatBuilder &DatBuilder::Section(int section, const std::vector<std::string> &references) {
  writer_.SetReferences(section, references);
  return *this;
}

DatBuilder &DatBuilder::Key(int section, const std::string &key, const std::vector<DatKeyRow> &rows) {
  writer_.AddKey(section, key, rows);
  return *this;
}

DatBuilder &DatBuilder::Key(int section, const std::string &key, const std::string &value) {
  return Key(section, key, {DatKeyRow{{}, value}});
}

DatBuilder &DatBuilder::Constraint(int section, const DatConstraintRow &row) {
  writer_.AddConstraint(section, row);
  return *this;
}

DatBuilder &DatBuilder::EmptyConstraints(int section) {
  writer_.EnableConstraints(section);
  return *this;
}

DatImage DatBuilder::Image() const {
  dat::DatLayout layout;
  std::string bytes = writer_.Build(&layout);
  return DatImage(std::move(bytes), layout);
}

}  // namespace quiv::testing
