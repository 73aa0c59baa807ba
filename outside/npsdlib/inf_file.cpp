#include "inf_file.h"

#include <windows.h>

#include <stdio.h>

#include <map>

namespace {

std::string Trim(const std::string &s) {
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string Lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Splits at commas outside quotes and drops the quotes and the blanks
// around each field; a ';' outside quotes starts a comment.
bool SplitFields(const std::string &sText, std::vector<std::string> *pvFields) {
  std::string sField;
  size_t cchKeep = 0;  // the field without its trailing blanks outside quotes
  bool fQuoted = false;
  bool fAny = false;
  auto finish = [&] {
    sField.resize(cchKeep);
    pvFields->push_back(sField);
    sField.clear();
    cchKeep = 0;
  };
  for (size_t i = 0; i < sText.size(); ++i) {
    char c = sText[i];
    if (c == '"') {
      if (fQuoted && i + 1 < sText.size() && sText[i + 1] == '"') {
        sField += '"';
        cchKeep = sField.size();
        ++i;
        continue;
      }
      fQuoted = !fQuoted;
      fAny = true;
      cchKeep = sField.size();
      continue;
    }
    if (!fQuoted && c == ';') break;
    if (!fQuoted && c == ',') {
      finish();
      fAny = true;
      continue;
    }
    bool fBlank = !fQuoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (fBlank && sField.empty()) continue;
    sField += c;
    if (!fBlank) cchKeep = sField.size();
    fAny = true;
  }
  if (fQuoted) return false;
  if (fAny) finish();
  return true;
}

}  // namespace

bool EqualNoCase(const std::string &a, const std::string &b) { return Lower(a) == Lower(b); }

bool CInfFile::Load(const char *pszPathname, std::string *psError) {
  m_vSections.clear();
  FILE *pFile = fopen(pszPathname, "rb");
  if (pFile == nullptr) {
    *psError = std::string("cannot open ") + pszPathname;
    return false;
  }
  std::string sText;
  char buffer[4096];
  size_t cb;
  while ((cb = fread(buffer, 1, sizeof buffer, pFile)) > 0) sText.append(buffer, cb);
  fclose(pFile);
  if (sText.size() >= 2 && static_cast<unsigned char>(sText[0]) == 0xFF && static_cast<unsigned char>(sText[1]) == 0xFE) {
    *psError = "Unicode INF files are not supported";
    return false;
  }

  // Lines, with a trailing backslash continuing a line.
  std::vector<std::pair<int, std::string>> vLines;
  int nLine = 0;
  std::string sPending;
  size_t start = 0;
  while (start <= sText.size()) {
    size_t end = sText.find('\n', start);
    std::string sLine = sText.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ++nLine;
    std::string sTrimmed = Trim(sLine);
    if (!sTrimmed.empty() && sTrimmed.back() == '\\') {
      sPending += sTrimmed.substr(0, sTrimmed.size() - 1);
    } else {
      vLines.emplace_back(nLine, sPending + sTrimmed);
      sPending.clear();
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }

  std::map<std::string, std::string> strings;
  InfSection *ptSection = nullptr;
  for (const auto &[number, sLine] : vLines) {
    if (sLine.empty() || sLine[0] == ';') continue;
    if (sLine[0] == '[') {
      size_t close = sLine.find(']');
      if (close == std::string::npos) {
        *psError = "line " + std::to_string(number) + ": section name without ']'";
        return false;
      }
      m_vSections.push_back(InfSection{Trim(sLine.substr(1, close - 1)), {}});
      ptSection = &m_vSections.back();
      continue;
    }
    if (ptSection == nullptr) {
      *psError = "line " + std::to_string(number) + ": text before the first section";
      return false;
    }
    InfLine tLine;
    tLine.lineNumber = number;
    std::string sRest = sLine;
    // The key ends at the first '=' outside quotes.
    bool fQuoted = false;
    size_t equals = std::string::npos;
    for (size_t i = 0; i < sLine.size(); ++i) {
      if (sLine[i] == '"') fQuoted = !fQuoted;
      if (!fQuoted && sLine[i] == ';') break;
      if (!fQuoted && sLine[i] == '=') {
        equals = i;
        break;
      }
    }
    if (equals != std::string::npos) {
      std::vector<std::string> vKey;
      if (!SplitFields(sLine.substr(0, equals), &vKey) || vKey.size() != 1) {
        *psError = "line " + std::to_string(number) + ": malformed key";
        return false;
      }
      tLine.key = vKey[0];
      sRest = sLine.substr(equals + 1);
    }
    if (!SplitFields(sRest, &tLine.values)) {
      *psError = "line " + std::to_string(number) + ": unclosed quote";
      return false;
    }
    if (tLine.key.empty() && tLine.values.empty()) continue;
    if (EqualNoCase(ptSection->name, "Strings") && !tLine.key.empty())
      strings[Lower(tLine.key)] = tLine.values.empty() ? std::string() : tLine.values[0];
    ptSection->lines.push_back(std::move(tLine));
  }

  // %name% from [Strings], in keys and values alike.
  auto substitute = [&](std::string *ps, int number) {
    std::string sOut;
    size_t i = 0;
    while (i < ps->size()) {
      if ((*ps)[i] != '%') {
        sOut += (*ps)[i++];
        continue;
      }
      size_t close = ps->find('%', i + 1);
      if (close == std::string::npos) {
        *psError = "line " + std::to_string(number) + ": unclosed %string%";
        return false;
      }
      std::string sName = ps->substr(i + 1, close - i - 1);
      if (sName.empty()) {
        sOut += '%';
      } else {
        auto found = strings.find(Lower(sName));
        if (found == strings.end()) {
          *psError = "line " + std::to_string(number) + ": unknown string %" + sName + "%";
          return false;
        }
        sOut += found->second;
      }
      i = close + 1;
    }
    *ps = sOut;
    return true;
  };
  for (InfSection &tSection : m_vSections) {
    if (EqualNoCase(tSection.name, "Strings")) continue;
    for (InfLine &tLine : tSection.lines) {
      if (!substitute(&tLine.key, tLine.lineNumber)) return false;
      for (std::string &sValue : tLine.values)
        if (!substitute(&sValue, tLine.lineNumber)) return false;
    }
  }
  return true;
}

const InfSection *CInfFile::Find(const std::string &sName) const {
  for (const InfSection &tSection : m_vSections)
    if (EqualNoCase(tSection.name, sName)) return &tSection;
  return nullptr;
}

const InfLine *CInfFile::FindKey(const InfSection &tSection, const std::string &sKey) const {
  for (const InfLine &tLine : tSection.lines)
    if (EqualNoCase(tLine.key, sKey)) return &tLine;
  return nullptr;
}
