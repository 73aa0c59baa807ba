// The tests' handle on gfxfake.dll: installed into the test machine's
// driver folder, loaded, and its settings, record and pages reached
// through its own exports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "fixtures/gfxfake.h"
#include "module_fixtures.h"

namespace ddi_test {

// Loads the fake driver into the test process and turns four of its exports into calls on one
// object. The constructor installs the file before it loads it, and callers check Loaded() first,
// since the other methods call their pointers without a test. Record lines and page bits are
// fetched in two steps: a call with a null buffer gives the size, a second one fills a buffer of
// that size.
inline constexpr char16_t kDriverPath[] = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\gfxfake.dll";

class GfxFake {
 public:
  explicit GfxFake(const quiv::testing::TestMachine &machine) {
    quiv::testing::InstallFixture(machine, "gfxfake.dll", "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\gfxfake.dll");
    module_ = LoadLibraryW(kDriverPath);
    configure_ = reinterpret_cast<PFN_GfxFakeConfigure>(GetProcAddress(module_, "GfxFakeConfigure"));
    bandMemory_ = reinterpret_cast<PFN_GfxFakeUseBandMemory>(GetProcAddress(module_, "GfxFakeUseBandMemory"));
    record_ = reinterpret_cast<PFN_GfxFakeRecord>(GetProcAddress(module_, "GfxFakeRecord"));
    page_ = reinterpret_cast<PFN_GfxFakePage>(GetProcAddress(module_, "GfxFakePage"));
  }
  ~GfxFake() {
    // This calls through a pointer into the module, so it must come before FreeLibrary.
    if (bandMemory_) bandMemory_(nullptr, 0);
    if (module_) FreeLibrary(module_);
  }
  bool Loaded() const { return configure_ && bandMemory_ && record_ && page_; }

  void Configure(const char *settings) { configure_(settings); }
  void UseBandMemory(void *memory, ULONG size) { bandMemory_(memory, size); }
  // The record's lines.
  std::vector<std::string> Record() const {
    // The size includes one closing character, dropped below so that it does not end up in a line.
    std::string text(record_(nullptr, 0), '\0');
    record_(text.data(), ULONG(text.size()));
    text.pop_back();
    std::vector<std::string> lines;
    size_t at = 0;
    // For "A\nB\n" the start goes 0, 2, 4 and the loop ends there, so the last newline adds no
    // empty line.
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  // The record's lines that start with a prefix.
  std::vector<std::string> Lines(const std::string &prefix) const {
    std::vector<std::string> out;
    for (const std::string &line : Record())
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
  }
  std::vector<BYTE> Page(ULONG index) const {
    std::vector<BYTE> bits(page_(index, nullptr, 0));
    if (!bits.empty()) page_(index, bits.data(), ULONG(bits.size()));
    return bits;
  }

 private:
  HMODULE module_ = nullptr;
  PFN_GfxFakeConfigure configure_ = nullptr;
  PFN_GfxFakeUseBandMemory bandMemory_ = nullptr;
  PFN_GfxFakeRecord record_ = nullptr;
  PFN_GfxFakePage page_ = nullptr;
};

}  // namespace ddi_test
