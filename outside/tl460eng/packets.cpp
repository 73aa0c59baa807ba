// Packets of the return path.
#include "packets.h"

#include <algorithm>
#include <cstdio>

namespace tl460eng {

namespace {

// WriteFile may take only part of the data, so this goes on from where it stopped. A write that
// succeeds with zero bytes counts as failure, or the loop might never end.
bool WriteAll(HANDLE out, const void *data, DWORD size) {
  const BYTE *p = static_cast<const BYTE *>(data);
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(out, p, size, &n, nullptr) || n == 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

// The length is sent low byte first: a size of 300 goes out as 2C 01 00 00.
bool WritePacket(HANDLE out, char tag, const void *data, DWORD size) {
  BYTE head[5] = {static_cast<BYTE>(tag), static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), static_cast<BYTE>(size >> 16),
                  static_cast<BYTE>(size >> 24)};
  return WriteAll(out, head, sizeof head) && WriteAll(out, data, size);
}

}  // namespace

std::u16string ReturnBase(const std::u16string &idxPath) {
  size_t slash = idxPath.find_last_of(u"\\/:");
  size_t dot = idxPath.find_last_of(u'.');
  // A dot before the last separator belongs to a folder, so "C:\A.B\KV" is returned unchanged.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return idxPath;
  return idxPath.substr(0, dot);
}

std::u16string FlowEventName(const std::u16string &base) {
  size_t slash = base.find_last_of(u'\\');
  std::u16string name = (slash == std::u16string::npos ? base : base.substr(slash + 1)) + u".PDL";
  // Upper-cases the string in place; its length stays the same.
  CharUpperW(name.data());
  return name;
}

// Without an event nothing is held back. A hold longer than the limit fails the send before any
// byte of the packet is written.
bool PipeOut::Send(char tag, const void *data, DWORD size) {
  // The reader resets the event while its pipe is nearly full.
  if (flow_ && WaitForSingleObject(flow_, holdLimitMs_) != WAIT_OBJECT_0) return false;
  return WritePacket(out_, tag, data, size);
}

FileOut::~FileOut() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

// The file is created only when a packet needs it, so no empty file follows the last one. 'T' ends
// a file as well.
bool FileOut::Send(char tag, const void *data, DWORD size) {
  if (file_ == INVALID_HANDLE_VALUE) {
    WCHAR name[MAX_PATH + 8];
    wsprintfW(name, u"%s.%03X", base_.c_str(), counter_);
    file_ = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return false;
  }
  if (!WritePacket(file_, tag, data, size)) return false;
  // Must be worked out before firstPage_ is cleared, or the first 'P' would end its file too.
  bool endsFile = tag == 'T' || (tag == 'P' && !firstPage_);
  if (tag == 'P') firstPage_ = false;
  if (endsFile) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    ++counter_;
  }
  return true;
}

// Empty data still sends one packet, with lastTag and no payload. payloadLimit must be above zero
// for the loop to advance. Six bytes with a limit of 4 go out as 'D' with 4 and lastTag with 2.
bool SendData(PacketOut &out, char lastTag, const std::string &data, DWORD payloadLimit) {
  size_t at = 0;
  do {
    DWORD n = static_cast<DWORD>(std::min<size_t>(payloadLimit, data.size() - at));
    bool last = at + n >= data.size();
    if (!out.Send(last ? lastTag : 'D', data.data() + at, n)) return false;
    at += n;
  } while (at < data.size());
  return true;
}

}  // namespace tl460eng
