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

}  // namespace drawrec
