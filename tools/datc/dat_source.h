// The readable source form of a model data file (models/README.md
// describes it), compiled into a DatWriter.
#pragma once

#include <string>

#include "dat_writer.h"

namespace quiv::dat {

// Errors carry "source:line: message".
class DatSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void CompileSource(const std::string &text, const std::string &sourceName, DatWriter *writer);

}  // namespace quiv::dat
