// The engine's side of the return path: tagged packets (a tag byte, a u32
// length, the payload) on standard output, held back while the
// flow-control event is reset, or in numbered return files.
#pragma once

#include <windows.h>

#include <string>

namespace tl460eng {

// The return-path base is the IDX segment's full path without its
// extension; the flow-control event is named by its last component and
// ".PDL", upper-cased.
std::u16string ReturnBase(const std::u16string &idxPath);
std::u16string FlowEventName(const std::u16string &base);

class PacketOut {
 public:
  virtual ~PacketOut() = default;
  virtual bool Send(char tag, const void *data, DWORD size) = 0;
};

class PipeOut : public PacketOut {
 public:
  // flow: the flow-control event, or null when the reader made none;
  // holdLimitMs: how long the engine waits for it before giving up.
  PipeOut(HANDLE out, HANDLE flow, DWORD holdLimitMs) : out_(out), flow_(flow), holdLimitMs_(holdLimitMs) {}
  bool Send(char tag, const void *data, DWORD size) override;

 private:
  HANDLE out_, flow_;
  DWORD holdLimitMs_;
};

// Return files "<base>.000", "<base>.001" ...: each 'P' packet but the
// job's first ends its file.
class FileOut : public PacketOut {
 public:
  explicit FileOut(std::u16string base) : base_(std::move(base)) {}
  ~FileOut() override;
  bool Send(char tag, const void *data, DWORD size) override;

 private:
  std::u16string base_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD counter_ = 0;
  bool firstPage_ = true;
};

// Sends data as packets of at most payloadLimit bytes: 'D' packets and the
// last one with lastTag.
bool SendData(PacketOut &out, char lastTag, const std::string &data, DWORD payloadLimit);

}  // namespace tl460eng
