// Writing the drawing record stream: records of one group are gathered in
// the device's buffer and go out in as few writes as possible; the write
// that ends a group carries the group-end bit in its first word.
#pragma once

#include "device_block.h"

namespace drawrec {

// Writes one record. toFollow counts the records of the group still to
// come after this one (0: this one ends the group). mayBuffer 0 sends the
// record unbuffered (surfaces, errors, the no-path marker). 0, or -2 with
// the sticky error and ERROR_WRITE_FAULT set.
int WriteDrawRecord(DeviceBlock *block, void *data, ULONG length, USHORT toFollow, BOOL mayBuffer);

// Sends what the buffer holds; TRUE when all of it was written. The buffer
// is empty afterwards, whatever the result.
BOOL FlushDrawRecords(DeviceBlock *block);

// Sends a REC_ERROR record with the code and sets the sticky error.
void WriteErrorRecord(DeviceBlock *block, int32_t code);

// A record that is a group of its own (the type word alone, or a whole
// record such as REC_STARTDOC); TRUE when it was written.
BOOL WriteSingleRecord(DeviceBlock *block, void *data, ULONG length);

// Gives up the group being written after an exception: the records still
// in the buffer are dropped, a REC_ERROR tells the spooler side (whatever
// of the group it already has is then never taken), and the error sticks.
void AbandonGroup(DeviceBlock *block);

// The frame of every drawing entry: the body gets the device block of the
// entry's surface, valid and without the sticky error (an invalid block
// fails the entry; the sticky error answers `whenSticky`). An exception
// ends the entry with ERROR_INVALID_FUNCTION and FALSE, and abandons the
// group it was writing.
template <class Body>
BOOL GuardedRecording(SURFOBJ *pso, BOOL whenSticky, Body body) {
  DeviceBlock *block = nullptr;
  try {
    block = BlockOfSurface(pso);
    if (!block) return FALSE;
    if (block->flags & kStickyError) return whenSticky;
    return body(block);
  } catch (...) {
    EngSetLastError(ERROR_INVALID_FUNCTION);
    if (block) AbandonGroup(block);
    return FALSE;
  }
}

}  // namespace drawrec
