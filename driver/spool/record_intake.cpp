// Collecting the writes of a group (the group-end bit, surface bits that
// follow their record in chunks) and handing the complete group on.
#include "record_intake.h"

#include <algorithm>
#include <cstring>

#include "draw_records.h"
#include "record_convert.h"

namespace {

using drawrec::kGroupEnd;

DWORD FirstWord(const BYTE *data) {
  DWORD word;
  memcpy(&word, data, sizeof word);
  return word;
}

// A piece's copy keeps its memory for the next group up to this size.
constexpr size_t kKeptCopySize = 65536;

// Bit 7 of a write's first word marks a surface record.
constexpr DWORD kSurfaceBit = drawrec::REC_SURFACE;

RECORD_PIECE *AddPiece(JOB_CONTEXT *pJob) {
  RECORD_PIECES &r = pJob->records;
  if (r.count >= MAX_RECORD_PIECES) return nullptr;
  RECORD_PIECE *piece = &r.pieces[r.count++];
  piece->pData = nullptr;
  piece->cbData = 0;
  piece->bOwned = FALSE;
  piece->copy.clear();
  return piece;
}

bool CopyInto(RECORD_PIECE *piece, const BYTE *data, DWORD cb) {
  piece->copy.assign(data, data + cb);
  piece->pData = piece->copy.data();
  piece->cbData = cb;
  piece->bOwned = TRUE;
  return true;
}

// A chunk of surface bits, appended to the bits piece behind the last
// surface record. FALSE when it does not fit the announced size or no
// surface record stands before it.
bool TakeChunk(JOB_CONTEXT *pJob, const BYTE *data, DWORD cb) {
  RECORD_PIECES &r = pJob->records;
  if (r.count < 2) return false;
  RECORD_PIECE &surface = r.pieces[r.count - 2];
  RECORD_PIECE &bits = r.pieces[r.count - 1];
  if (surface.cbData < sizeof(drawrec::SurfaceRecord) || !(FirstWord(surface.pData) & kSurfaceBit)) return false;
  drawrec::SurfaceRecord head;
  memcpy(&head, surface.pData, sizeof head);
  if (cb > drawrec::kSurfaceChunkSize || cb > head.bitsSize - bits.cbData) return false;
  bits.copy.insert(bits.copy.end(), data, data + cb);
  bits.pData = bits.copy.data();
  bits.cbData = static_cast<DWORD>(bits.copy.size());
  return true;
}

// The surface record's length and chunk announcement must agree with its
// bits size; the bits piece starts empty and grows as the chunks come.
bool TakeSurfaceRecord(JOB_CONTEXT *pJob, const BYTE *data, DWORD cb) {
  RECORD_PIECES &r = pJob->records;
  if (cb < sizeof(drawrec::SurfaceRecord)) return false;
  drawrec::SurfaceRecord head;
  memcpy(&head, data, sizeof head);
  const DWORD chunks =
      static_cast<DWORD>((uint64_t{head.bitsSize} + drawrec::kSurfaceChunkSize - 1) / drawrec::kSurfaceChunkSize);
  if (head.chunkCount != chunks) return false;
  RECORD_PIECE *record = AddPiece(pJob);
  if (!record) return false;
  CopyInto(record, data, cb);
  DWORD word = FirstWord(data);
  r.bGroupEndTaken = (word & kGroupEnd) != 0;
  word &= ~kGroupEnd;
  memcpy(record->copy.data(), &word, sizeof word);
  RECORD_PIECE *bits = AddPiece(pJob);
  if (!bits) return false;
  bits->bOwned = TRUE;
  bits->copy.reserve(std::min<DWORD>(head.bitsSize, drawrec::kSurfaceChunkSize));
  bits->pData = bits->copy.data();
  r.chunksExpected = head.chunkCount;
  return true;
}

// The remembered group-end bit goes back on the surface record once its
// bits are all there; the record's word then decides the group.
bool FinishSurface(JOB_CONTEXT *pJob, DWORD *deciding) {
  RECORD_PIECES &r = pJob->records;
  RECORD_PIECE &surface = r.pieces[r.count - 2];
  const RECORD_PIECE &bits = r.pieces[r.count - 1];
  drawrec::SurfaceRecord head;
  memcpy(&head, surface.pData, sizeof head);
  if (bits.cbData != head.bitsSize) return false;
  DWORD word = FirstWord(surface.pData);
  if (r.bGroupEndTaken) word |= kGroupEnd;
  r.bGroupEndTaken = FALSE;
  memcpy(surface.copy.data(), &word, sizeof word);
  *deciding = word;
  return true;
}

bool IsErrorRecord(const BYTE *data, DWORD cb) {
  if (cb != sizeof(drawrec::ErrorRecord)) return false;
  drawrec::ErrorRecord record;
  memcpy(&record, data, sizeof record);
  return (record.type & ~kGroupEnd) == drawrec::REC_ERROR && record.marker == drawrec::kErrorMarker;
}

BOOL Fail(JOB_CONTEXT *pJob, LPDWORD pcbWritten) {
  ReleasePieces(pJob);
  pJob->dwFlags |= JOB_ABORTED;
  *pcbWritten = 0;
  return FALSE;
}

}  // namespace

BOOL CollectWrite(JOB_CONTEXT *pJob, LPVOID pBuf, DWORD cbBuf, LPDWORD pcbWritten) {
  *pcbWritten = 0;
  const BYTE *data = static_cast<const BYTE *>(pBuf);
  if (!data || IsErrorRecord(data, cbBuf)) return Fail(pJob, pcbWritten);
  RECORD_PIECES &r = pJob->records;
  DWORD deciding = 0;
  if (r.chunksExpected > 0) {
    if (!TakeChunk(pJob, data, cbBuf)) return Fail(pJob, pcbWritten);
    if (--r.chunksExpected > 0) {
      *pcbWritten = cbBuf;
      return TRUE;
    }
    if (!FinishSurface(pJob, &deciding)) return Fail(pJob, pcbWritten);
  } else {
    // Every record begins with its type word.
    if (cbBuf < sizeof(DWORD)) return Fail(pJob, pcbWritten);
    deciding = FirstWord(data);
    if (deciding & kSurfaceBit) {
      if (!TakeSurfaceRecord(pJob, data, cbBuf)) return Fail(pJob, pcbWritten);
      if (r.chunksExpected > 0) {
        *pcbWritten = cbBuf;
        return TRUE;
      }
      // A surface without bits is complete at once.
      if (!FinishSurface(pJob, &deciding)) return Fail(pJob, pcbWritten);
    } else {
      RECORD_PIECE *piece = AddPiece(pJob);
      if (!piece) return Fail(pJob, pcbWritten);
      if (deciding & kGroupEnd) {
        // Converted before this call returns: no copy needed.
        piece->pData = data;
        piece->cbData = cbBuf;
      } else {
        CopyInto(piece, data, cbBuf);
      }
    }
  }
  if (!(deciding & kGroupEnd)) {
    *pcbWritten = cbBuf;
    return TRUE;
  }
  if (deciding & drawrec::REC_NOPATH) {
    // A path the driver could not send: the group is dropped.
    ReleasePieces(pJob);
    *pcbWritten = cbBuf;
    return TRUE;
  }
  GroupAnswer answer = kAnswerNone;
  BOOL ok = DispatchGroup(pJob, &answer);
  ReleasePieces(pJob);
  if (!ok) return Fail(pJob, pcbWritten);
  *pcbWritten = answer == kAnswerFontAbsent ? 1 : cbBuf;
  return TRUE;
}

const BYTE *CursorRecord(const JOB_CONTEXT *pJob, DWORD cb) {
  const RECORD_PIECES &r = pJob->records;
  if (r.cursorPiece >= r.count) return nullptr;
  const RECORD_PIECE &piece = r.pieces[r.cursorPiece];
  if (cb > piece.cbData - r.cursorPos) return nullptr;
  return piece.pData + r.cursorPos;
}

HRESULT AdvanceRecordCursor(JOB_CONTEXT *pJob, DWORD cb) {
  RECORD_PIECES &r = pJob->records;
  if (r.cursorPiece >= r.count) return E_OUTOFMEMORY;
  const RECORD_PIECE &piece = r.pieces[r.cursorPiece];
  if (cb > piece.cbData - r.cursorPos) return E_OUTOFMEMORY;
  r.cursorPos += cb;
  if (r.cursorPos == piece.cbData) {
    ++r.cursorPiece;
    r.cursorPos = 0;
  }
  return S_OK;
}

BOOL CursorAtEnd(const JOB_CONTEXT *pJob) { return pJob->records.cursorPiece >= pJob->records.count; }

void ResetRecordCursor(JOB_CONTEXT *pJob) {
  pJob->records.cursorPiece = 0;
  pJob->records.cursorPos = 0;
}

void ReleasePieces(JOB_CONTEXT *pJob) {
  RECORD_PIECES &r = pJob->records;
  for (DWORD i = 0; i < r.count; ++i) {
    // Small copies keep their room for the next group; large ones give it back.
    r.pieces[i].copy.clear();
    if (r.pieces[i].copy.capacity() > kKeptCopySize) r.pieces[i].copy.shrink_to_fit();
    r.pieces[i].pData = nullptr;
    r.pieces[i].cbData = 0;
    r.pieces[i].bOwned = FALSE;
  }
  r.count = 0;
  r.chunksExpected = 0;
  r.bGroupEndTaken = FALSE;
  ResetRecordCursor(pJob);
}
