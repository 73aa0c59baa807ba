// The two small languages of the port-driver installer, as pure functions:
// the install configuration string (KEY:VALUE pairs separated by ';') and
// the registry-line blocks of the port drivers' string table.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct KVIoPair {
  std::string key, value;
};

// The pairs of a configuration string (at most 511 characters are taken).
// When it begins with INSTTYPE:n, *action becomes n and that pair is
// dropped.
std::vector<KVIoPair> ParseInstallString(LPCSTR text, DWORD *action);

// The value name of a model-key short code ("PT" → "ProtocolTimeout",
// "CPS12" → "PacketSizeChannel12"); empty for a key that is none.
std::string ModelValueName(const std::string &code);

// True for the short codes whose values pass through MapDataLinkMode.
bool IsDataLinkModeCode(const std::string &code);

// A block header: sub-path ':' count [':' next id]; false when it has no
// ':' or the count is empty.
struct KVIoBlockHeader {
  std::string subPath;
  DWORD count = 0;
  UINT next = 0;
};
bool ParseBlockHeader(const std::string &text, KVIoBlockHeader *header);

// A value line: type ':' name ':' value, the value chosen by its OS tag
// (WIN95, WIN98, NT4, NT5 ? a : b) for the running OS kind.
struct KVIoValueLine {
  DWORD type = 0;
  std::string name;
  std::string text;          // REG_SZ, REG_MULTI_SZ
  DWORD number = 0;          // REG_DWORD
  std::vector<BYTE> binary;  // REG_BINARY
};
bool ParseValueLine(const std::string &text, int osKind, KVIoValueLine *line);
