// The parts of an open model data file: blocks, features, sections, key
// tables and constraint tables. Everything a block holds is checked when
// the block is loaded; later look-ups only follow what passed the checks.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A failure inside an operation, carried to the operation's boundary.
struct CDatError {
  HRESULT hr;
};

[[noreturn]] void DatFail();

// Runs an operation: a failure raised inside returns its code, anything
// else that goes wrong returns E_FAIL. Nothing escapes.
template <class F>
HRESULT DatGuarded(F &&operation) noexcept {
  try {
    return operation();
  } catch (const CDatError &error) {
    return error.hr;
  } catch (...) {
    return E_FAIL;
  }
}

// One block of the file with bounds-checked little-endian reads.
class CDatBlock {
 public:
  explicit CDatBlock(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

  size_t Size() const { return m_bytes.size(); }
  // The 16-bit word at a byte offset; fails past the block.
  WORD Word(size_t at) const {
    if (at > m_bytes.size() || m_bytes.size() - at < 2) DatFail();
    return static_cast<WORD>(m_bytes[at] | (m_bytes[at + 1] << 8));
  }
  // The NUL-terminated text at an offset into the pool that starts at
  // pool; fails when it starts or ends outside the block.
  std::string_view Text(size_t pool, WORD offset) const;

 private:
  std::vector<BYTE> m_bytes;
};

// Resource-string DLL, loaded as data only.
class CDatStringDll {
 public:
  ~CDatStringDll();
  static std::unique_ptr<CDatStringDll> Load(const std::u16string &path);
  // The string resource, or false when the module lacks it.
  bool LoadText(UINT id, std::u16string *text) const;

 private:
  explicit CDatStringDll(HMODULE module) : m_hModule(module) {}
  HMODULE m_hModule;
};

// Shown option text -> raw option name (ANSI). Inserting a text that is
// present replaces its raw name.
class CDatNameMap {
 public:
  void Insert(const std::u16string &shown, std::string_view raw) { m_map[shown] = std::string(raw); }
  const std::string *Find(const std::u16string &shown) const {
    auto it = m_map.find(shown);
    return it == m_map.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::u16string, std::string> m_map;
};

struct CDatOption {
  WORD id;  // pool offset of the name
  std::string_view name;
  std::string_view value;
};

class CDatFeature {
 public:
  std::string_view m_name;
  std::u16string m_wideName;
  std::vector<CDatOption> m_options;
  int m_nCurrent = -1;  // index into m_options, -1 for none
  const CDatStringDll *m_pStringDll = nullptr;
  std::unique_ptr<CDatNameMap> m_pNameMap;

  const CDatOption *Current() const { return m_nCurrent < 0 ? nullptr : &m_options[m_nCurrent]; }
  WORD CurrentId() const { return m_nCurrent < 0 ? 0 : m_options[m_nCurrent].id; }
  int FindById(WORD id) const;
  int FindByName(std::string_view name) const;
  // Index of the option that a shown text names (through the name map
  // when the text came from the string DLL), or -1.
  int FindByShownText(const std::u16string &text) const;
  // The option name as shown: a %id% name resolved through the string DLL
  // (and entered into the name map), else the raw name.
  std::u16string ShownText(std::string_view raw);
  // Selects the option with this id; an id that names no option keeps the
  // current one.
  void SelectId(WORD id);
};

class CDatFeatureTable {
 public:
  CDatFeatureTable(std::vector<BYTE> bytes, bool bNameMaps, const CDatStringDll *pStringDll);
  // Binary search by name (UTF-16 code units).
  CDatFeature *Find(std::u16string_view name);

 private:
  CDatBlock m_block;
  std::vector<CDatFeature> m_features;
};

// Index of a section's key records.
class CDatKeyTable {
 public:
  struct Key {
    std::string_view name;
    size_t firstRow;  // index into the section's rows
    WORD rowCount;
  };
  // Row cells: N option ids per row; values parallel to the rows.
  std::vector<Key> m_keys;
  std::vector<WORD> m_cells;
  std::vector<std::string_view> m_values;

  const Key *Find(std::string_view name) const;
};

class CDatConstraintTable {
 public:
  static constexpr size_t kMaxReferences = 8;
  struct Row {
    std::array<WORD, kMaxReferences> prefix;
    WORD defaultId;
    size_t firstAllowed;  // index into m_allowed
    WORD allowedCount;
  };
  using Combination = std::array<WORD, kMaxReferences>;

  CDatConstraintTable(const CDatBlock &block, size_t at, size_t nReferences);

  const Combination &Current() const { return m_combination; }
  // Applies option x for referenced feature k; false when the table
  // refuses and nothing changes.
  bool Apply(size_t k, WORD x);
  // The row that gives defaults and allowed options of feature k under the
  // current combination, or null.
  const Row *Governing(size_t k) const;
  const WORD *Allowed(const Row &row) const { return m_allowed.data() + row.firstAllowed; }

 private:
  bool PrefixEquals(const Row &row, const Combination &c, size_t count) const;

  size_t m_n;
  std::vector<Row> m_rows;
  std::vector<WORD> m_allowed;
  Combination m_combination{};
};

class CDatSection {
 public:
  // Loads a section; features is null for the general section.
  CDatSection(std::vector<BYTE> bytes, CDatFeatureTable *features);

  const std::vector<CDatFeature *> &References() const { return m_references; }
  CDatConstraintTable *Constraints() const { return m_pConstraints.get(); }
  // The value of a key under the current options, or false when the
  // section does not answer.
  bool LookUp(std::string_view key, std::string_view *value) const;
  // Position of a feature among the references, or -1.
  int ReferenceOf(const CDatFeature *feature) const;
  // Sets every referenced feature from the constraint table's combination.
  void ApplyCombination();

 private:
  CDatBlock m_block;
  std::vector<CDatFeature *> m_references;
  std::unique_ptr<CDatKeyTable> m_pKeys;
  std::unique_ptr<CDatConstraintTable> m_pConstraints;
};
