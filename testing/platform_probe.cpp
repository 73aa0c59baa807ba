#include "platform_probe.h"

#include "quiv/kernel/debug_output.h"
#include "quiv/kernel/device_handlers.h"
#include "quiv/kernel/handles.h"
#include "quiv/kernel/unicode.h"

namespace quiv::testing {

DebugOutputCapture::DebugOutputCapture() {
  SetDebugOutputHook([this](const std::string &line) { lines_.push_back(line); });
}

DebugOutputCapture::~DebugOutputCapture() { SetDebugOutputHook(nullptr); }

size_t OpenHandleCount() {
  size_t n = 0;
  ForEachHandle([&](const HandleInfo &) { ++n; });
  return n;
}

std::u16string Utf16(const std::string &utf8) { return Utf16FromUtf8(utf8); }

std::u16string StartDeviceDrivers() { return quiv::StartDeviceDrivers(); }

}  // namespace quiv::testing
