#include "record_writer.h"

#include <cstring>

namespace drawrec {

namespace {

void MarkGroupEnd(void *data) {
  uint32_t word;
  memcpy(&word, data, sizeof word);
  word |= kGroupEnd;
  memcpy(data, &word, sizeof word);
}

bool Send(DeviceBlock *block, void *data, ULONG length) {
  DWORD written = 0;
  return EngWritePrinter(block->printer, data, length, &written) && written == length;
}

void Append(DeviceBlock *block, const void *data, ULONG length) {
  memcpy(block->writePointer, data, length);
  block->writePointer += length;
  block->used += length;
}

bool Fits(const DeviceBlock *block, ULONG length) { return length <= block->capacity - block->used; }

int Failed(DeviceBlock *block) {
  block->flags |= kStickyError;
  EngSetLastError(ERROR_WRITE_FAULT);
  return -2;
}

}  // namespace

BOOL FlushDrawRecords(DeviceBlock *block) {
  if (block->used == 0) return TRUE;
  bool ok = Send(block, block->recordBuffer, block->used);
  block->writePointer = block->recordBuffer;
  block->used = 0;
  return ok ? TRUE : FALSE;
}

int WriteDrawRecord(DeviceBlock *block, void *data, ULONG length, USHORT toFollow, BOOL mayBuffer) {
  if (!mayBuffer && !FlushDrawRecords(block)) return Failed(block);
  if (toFollow != 0 && mayBuffer) {
    // Inside a group: gather it, or send it alone when even an empty
    // buffer cannot take it.
    if (Fits(block, length)) {
      Append(block, data, length);
      return 0;
    }
    if (!FlushDrawRecords(block)) return Failed(block);
    if (Fits(block, length)) {
      Append(block, data, length);
      return 0;
    }
    return Send(block, data, length) ? 0 : Failed(block);
  }
  // The last record of a group, or one that may not wait in the buffer.
  if (block->used != 0) {
    if (Fits(block, length)) {
      Append(block, data, length);
      if (toFollow == 0) MarkGroupEnd(block->recordBuffer);
      return FlushDrawRecords(block) ? 0 : Failed(block);
    }
    if (!FlushDrawRecords(block)) return Failed(block);
  }
  if (toFollow == 0) MarkGroupEnd(data);
  return Send(block, data, length) ? 0 : Failed(block);
}

void WriteErrorRecord(DeviceBlock *block, int32_t code) {
  ErrorRecord record = {REC_ERROR, code, kErrorMarker};
  WriteDrawRecord(block, &record, sizeof record, 0, FALSE);
  block->flags |= kStickyError;
}

void AbandonGroup(DeviceBlock *block) {
  block->writePointer = block->recordBuffer;
  block->used = 0;
  block->flags |= kStickyError;
  try {
    WriteErrorRecord(block, kErrorBadParameter);
  } catch (...) {
    // The error sticks all the same; the spooler side learns of it when
    // the job's next write fails.
  }
}

BOOL WriteSingleRecord(DeviceBlock *block, void *data, ULONG length) {
  return WriteDrawRecord(block, data, length, 0, TRUE) == 0 ? TRUE : FALSE;
}

}  // namespace drawrec
