// What tests of the system may ask the platform beyond the Windows API:
// the debugger's view of OutputDebugString, the handle table's size, UTF-8
// text as the WCHAR strings the API takes, and a device's arrival.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quiv::testing {

// Collects what OutputDebugString writes while it lives (one line per
// call, UTF-8, without the trailing line break).
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture &) = delete;
  DebugOutputCapture &operator=(const DebugOutputCapture &) = delete;

  const std::vector<std::string> &Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

// The handles open in this process.
size_t OpenHandleCount();

// What a Windows 98 machine does when a device arrives: the WDM drivers of
// the USB devices there are started (the names of those that did not load).
std::u16string StartDeviceDrivers();

std::u16string Utf16(const std::string &utf8);

}  // namespace quiv::testing
