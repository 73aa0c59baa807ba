/*
 * Turns the installer's configuration string and its registry-line text into structures, without
 * touching the registry. The keys that ParseInstallString yields can go to ModelValueName for
 * their value names and to IsDataLinkModeCode. ParseBlockHeader and ParseValueLine each take one
 * line of text and return false when it is malformed. Calls share nothing but the constant code
 * table.
 */
#include "kv_io_install_text.h"

#include <stdlib.h>
#include <string.h>

#include "kv_io_util.h"

namespace {

struct CodeName {
  const char *code, *name;
};

const CodeName kCodes[] = {
    {"PT", "ProtocolTimeout"},
    {"PI", "PollingInterval"},
    {"SP", "SynchronizeProtocol"},
    {"PF", "ProtocolFlags"},
    {"ESM", "EnableSafeMode"},
    {"DPC", "DefaultPathChannel"},
    {"NPC", "NondefaultPathChannel"},
    {"PBR", "PingBeforeRead"},
    {"MPM", "ModelPortMap"},
    {"DDLC", "DefaultDataLinkChannel"},
    {"PDLC", "PacketizedDataLinkChannel"},
    {"FDLE", "FilterDataLinkErrors"},
    {"MDLOM", "MaximumDataLinkOutputMode"},
    {"MDLIM", "MaximumDataLinkInputMode"},
    {"INSTTYPE", "InstallType"},
};

bool AllDigits(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::vector<KVIoPair> ParseInstallString(LPCSTR text, DWORD *action) {
  std::vector<KVIoPair> pairs;
  if (!text) return pairs;
  std::string copy(text, strnlen(text, 511));
  size_t start = 0;
  while (start <= copy.size()) {
    size_t end = copy.find(';', start);
    if (end == std::string::npos) end = copy.size();
    std::string item = copy.substr(start, end - start);
    // Only the first ':' splits an item, so "MPM:1:2" gives the key MPM and the value "1:2". Items
    // that are empty or have no ':' are dropped.
    size_t colon = item.find(':');
    if (!item.empty() && colon != std::string::npos) pairs.push_back({item.substr(0, colon), item.substr(colon + 1)});
    start = end + 1;
  }
  // INSTTYPE counts only as the first pair kept; further on it stays an ordinary pair. Without it
  // *action keeps the caller's value.
  if (!pairs.empty() && pairs.front().key == "INSTTYPE") {
    *action = strtoul(pairs.front().value.c_str(), nullptr, 10);
    pairs.erase(pairs.begin());
  }
  return pairs;
}

std::string ModelValueName(const std::string &code) {
  for (const CodeName &c : kCodes)
    if (code == c.code) return c.name;
  // At least one digit, and nothing else, must follow CPS: "CPS" and "CPS1x" both give an empty
  // name.
  if (code.size() > 3 && code.compare(0, 3, "CPS") == 0 && AllDigits(code.substr(3))) return "PacketSizeChannel" + code.substr(3);
  return std::string();
}

bool IsDataLinkModeCode(const std::string &code) { return code == "MDLOM" || code == "MDLIM"; }

// "A:3:120" gives sub-path A, count 3 and next 120; "A:3" gives next 0. On false the header is
// left untouched.
bool ParseBlockHeader(const std::string &text, KVIoBlockHeader *header) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string rest = text.substr(colon + 1);
  size_t second = rest.find(':');
  std::string count = rest.substr(0, second);
  if (count.empty()) return false;
  header->subPath = text.substr(0, colon);
  header->count = strtoul(count.c_str(), nullptr, 10);
  header->next = second == std::string::npos ? 0 : static_cast<UINT>(strtoul(rest.c_str() + second + 1, nullptr, 10));
  return true;
}

bool ParseValueLine(const std::string &text, int osKind, KVIoValueLine *line) {
  size_t first = text.find(':');
  if (first == std::string::npos) return false;
  size_t second = text.find(':', first + 1);
  if (second == std::string::npos) return false;
  std::string type = text.substr(0, first);
  line->name = text.substr(first + 1, second - first - 1);
  std::string value = text.substr(second + 1);
  if (value.empty()) return false;
  // tag?a:b
  size_t question = value.find('?');
  // "NT4?1:2" becomes 1 on NT4 and 2 elsewhere, and an unknown tag also takes the second choice.
  // If either choice is empty, the value is kept whole.
  if (question != std::string::npos) {
    size_t colon = value.find(':', question + 1);
    if (colon != std::string::npos && colon > question + 1 && colon + 1 < value.size()) {
      std::string tag = value.substr(0, question);
      bool match = (tag == "WIN95" && osKind == OsKind_Win95) || (tag == "WIN98" && osKind == OsKind_Win98) ||
                   (tag == "NT4" && osKind == OsKind_NT4) || (tag == "NT5" && osKind == OsKind_NT5);
      value = match ? value.substr(question + 1, colon - question - 1) : value.substr(colon + 1);
    }
  }
  if (type == "REG_SZ" || type == "REG_MULTI_SZ") {
    line->type = type == "REG_SZ" ? REG_SZ : REG_MULTI_SZ;
    line->text = value;
    return true;
  }
  if (type == "REG_DWORD") {
    line->type = REG_DWORD;
    line->number = strtoul(value.c_str(), nullptr, 10);
    return true;
  }
  if (type == "REG_BINARY") {
    line->type = REG_BINARY;
    line->binary.clear();
    size_t start = 0;
    // "1\255\0" gives the bytes 1, 255 and 0. With <= a trailing '\' still yields an empty last
    // item, which AllDigits refuses, so the line fails. The caller's line may then be partly
    // filled.
    while (start <= value.size()) {
      size_t end = value.find('\\', start);
      if (end == std::string::npos) end = value.size();
      std::string byte = value.substr(start, end - start);
      if (!AllDigits(byte) || strtoul(byte.c_str(), nullptr, 10) > 255) return false;
      line->binary.push_back(static_cast<BYTE>(strtoul(byte.c_str(), nullptr, 10)));
      start = end + 1;
    }
    return true;
  }
  return false;
}
