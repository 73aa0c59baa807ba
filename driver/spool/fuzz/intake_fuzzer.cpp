// libFuzzer target: arbitrary bytes cut into writes of the drawing record
// stream (each a u32 length, then that many bytes, the last write taking
// what is left) and handed to a job as the spooler hands them over.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "spoolside.h"
#include "test_machine.h"

namespace {

quiv::testing::TestMachine *g_pMachine;

void EnsureMachine() {
  // One machine for the whole run, removed at exit.
  if (g_pMachine) return;
  g_pMachine = new quiv::testing::TestMachine();
  std::atexit([] { delete g_pMachine; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EnsureMachine();
  HANDLE job = DrvSplStartDoc(nullptr, 1);
  if (!job) return 0;
  while (size > 0) {
    uint32_t length = 0;
    if (size >= 4) {
      memcpy(&length, data, 4);
      data += 4;
      size -= 4;
    }
    if (length > size || length == 0) length = static_cast<uint32_t>(size);
    DWORD written = 0;
    if (length) DrvSplWritePrinter(job, const_cast<uint8_t *>(data), length, &written);
    data += length;
    size -= length;
  }
  DrvSplEndPage(job);
  DrvSplEndDoc(job);
  DrvSplClose(job);
  return 0;
}
