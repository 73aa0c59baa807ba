// The part of a printer INF that the printer-add DLL understands: sections
// of lines, key=value entries, %string% substitution from [Strings].
#pragma once

#include <string>
#include <vector>

struct InfLine {
  std::string key;                  // empty for a line without '='
  std::vector<std::string> values;  // comma-separated fields, unquoted
  int lineNumber = 0;
};

struct InfSection {
  std::string name;
  std::vector<InfLine> lines;
};

class CInfFile {
 public:
  // Reads an INF; false with a reason when it cannot be read or parsed.
  bool Load(const char *pszPathname, std::string *psError);

  const InfSection *Find(const std::string &sName) const;
  // The first entry of the key in the section, or null.
  const InfLine *FindKey(const InfSection &tSection, const std::string &sKey) const;

 private:
  std::vector<InfSection> m_vSections;
};

bool EqualNoCase(const std::string &a, const std::string &b);
