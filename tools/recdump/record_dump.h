// Reading a captured drawing record stream (the bytes the graphics driver
// wrote to the spooler, one write after another): its records, a text
// dump of them, and a check that its groups are whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recdump {

// One record: its type (the first word without the group-end bit; 0 for
// the bits that follow a surface), whether the group-end bit is set, where
// it starts and how long it is.
struct Record {
  uint32_t type;
  bool groupEnd;
  size_t at;
  size_t size;
};

// The records of a stream, each by the length its type gives it. A record
// that cannot be sized ends the list; *rest (when given) is where.
std::vector<Record> SplitRecords(const std::string &stream, size_t *rest = nullptr);

// One line per record: offset, name, size, group end and the main fields.
std::string Describe(const std::string &stream);

// Empty when every group is whole: it starts with a drawing or single
// record, its sub-records are those its presence words announce in their
// order, exactly one of them carries the group-end bit (a surface's bits
// never do), and every realised brush it names was realised before.
// Otherwise the first fault, with the record's offset.
std::string CheckGroups(const std::string &stream);

}  // namespace recdump
