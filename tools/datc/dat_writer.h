// Writes model data files: features with their options, the general
// section, sections 1 to 15 with keys and constraint tables. Names and
// values are given in UTF-8 and stored in the machine's ANSI code page.
// Options in key rows and constraint rows are named by their option names;
// "*" (or an empty name) stands for any option (id 0).
//
// Build() lays out the pools, sorts features and keys as readers expect
// and refuses what the format does not allow, throwing DatWriteError with
// the reason.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quiv::dat {

class DatWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DatOption {
  std::string name;
  std::string value;
};

struct DatKeyRow {
  std::vector<std::string> options;  // one per referenced feature
  std::string value;
};

struct DatConstraintRow {
  std::vector<std::string> prefix;  // one per referenced feature
  std::string defaultOption;
  std::vector<std::string> allowed;
};

struct DatSectionSource {
  std::vector<std::string> references;  // feature names
  std::map<std::string, std::vector<DatKeyRow>> keys;
  std::vector<std::string> keyOrder;  // keys in the order they were added
  bool hasConstraints = false;
  std::vector<DatConstraintRow> constraints;
};

// Where Build() put each block, for tests that damage chosen bytes.
struct DatLayout {
  static constexpr int kEntries = 20;
  uint32_t offset[kEntries] = {};
  uint16_t size[kEntries] = {};
};

class DatWriter {
 public:
  static constexpr int kSections = 15;
  static constexpr int kMaxText = 254;
  static constexpr int kMaxConstrainedReferences = 8;

  // Adds a feature; its options keep the order given.
  void AddFeature(const std::string &name, const std::vector<DatOption> &options);
  void AddOption(const std::string &feature, const DatOption &option);

  // A key of the general section (one row).
  void AddGeneral(const std::string &key, const std::string &value);

  // Section 1 to 15. References must be set before keys or constraints are
  // added; they can be set once.
  void SetReferences(int section, const std::vector<std::string> &features);
  void AddKey(int section, const std::string &key, const std::vector<DatKeyRow> &rows);
  void AddKeyRow(int section, const std::string &key, const DatKeyRow &row);
  // Gives the section a constraint table (possibly with no rows) and adds a row.
  void EnableConstraints(int section);
  void AddConstraint(int section, const DatConstraintRow &row);

  bool HasFeature(const std::string &name) const;
  bool HasSection(int section) const;

  // The file's bytes.
  std::string Build(DatLayout *layout = nullptr) const;

 private:
  struct Feature {
    std::string name;
    std::vector<DatOption> options;
  };
  DatSectionSource &Section(int section);
  const Feature *FindFeature(const std::string &name) const;

  std::vector<Feature> features_;
  std::map<std::string, std::string> general_;
  std::map<int, DatSectionSource> sections_;
};

// The ANSI bytes of a UTF-8 text in the machine's code page; throws
// DatWriteError when the code page cannot hold it.
std::string AnsiText(const std::string &utf8);

}  // namespace quiv::dat
