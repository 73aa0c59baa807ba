// The text of an INI file as lines, read and edited so that every line an
// edit does not touch keeps its bytes (comments, blank lines, spacing, case
// of names, line ends).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiv::ini {

class Document {
 public:
  // Bytes of the file, in the machine's ANSI code page; LF or CRLF lines.
  static Document Parse(std::string_view bytes);
  std::string Text() const;

  // Section and key names are compared without regard to case, after
  // blanks around them are dropped. Only the first section of a name is
  // read or edited (a later one of the same name is not merged).

  // The value of a key, blanks around it dropped and one pair of matching
  // quotes removed.
  bool FindValue(std::u16string_view section, std::u16string_view key, std::u16string *value) const;
  // Key names of a section in file order, duplicates kept; nothing for a
  // missing section.
  std::vector<std::u16string> Keys(std::u16string_view section) const;
  std::vector<std::u16string> SectionNames() const;
  // The lines of a section as "key=value" (or a lone word), comments and
  // blank lines left out.
  std::vector<std::u16string> SectionLines(std::u16string_view section) const;

  // Sets the first key of that name, or adds it after the section's last
  // entry, or adds the section at the end of the file.
  void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view key);
  // Removes every section of that name with its lines.
  void DeleteSection(std::u16string_view section);
  // Replaces the lines of the section (blank lines that end it stay), or
  // adds the section at the end of the file.
  void ReplaceSection(std::u16string_view section, const std::vector<std::u16string> &lines);

 private:
  enum class Kind { kBlank, kComment, kHeader, kEntry, kOther };
  struct Line {
    std::string raw;  // bytes without the line end
    std::string end;  // "\r\n", "\n", or "" for a last line without one
    Kind kind = Kind::kBlank;
    std::u16string name;    // section of a header, key of an entry
    std::u16string value;   // value of an entry
    bool hasValue = false;  // the entry has '='
  };

  static Line MakeLine(std::string raw, std::string end);
  static Line NewLine(std::u16string_view text);
  size_t FindSection(std::u16string_view section) const;
  size_t SectionEnd(size_t header) const;
  void Insert(size_t at, std::vector<Line> lines);
  void AppendSection(std::u16string_view section, std::vector<Line> body);

  std::vector<Line> lines_;
};

// Blanks and tabs dropped from both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace quiv::ini
