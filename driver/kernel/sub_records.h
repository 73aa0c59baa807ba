// The parts of a drawing call's group that several calls share: the brush
// reference of a main record, and the clip, path, surface and line
// attribute sub-records. Each writer takes the number of records of the
// group still to come after it (0 when it ends the group); a record it has
// to split into several goes out with more to follow on all but the last.
#pragma once

#include "device_block.h"

namespace drawrec {

// The brush reference of a drawing record: none, a solid colour, or the
// number of its realisation (GDI is asked to realise a brush that is not
// yet, which sends its REC_REALIZEBRUSH group first). False when the
// realisation GDI gives is not the brush's own: the call records nothing.
bool GetBrushRef(BRUSHOBJ *pbo, BrushRef *ref);

// Whether a call's clip is sent: a clip object that is not trivial.
inline bool ClipIsSent(const CLIPOBJ *pco) { return pco && pco->iDComplexity != DC_TRIVIAL; }

// REC_CLIP records: the bounds of a single-rectangle clip, or the
// rectangles of a complex one, at most 20 to a record.
BOOL WriteClip(DeviceBlock *block, CLIPOBJ *pco, USHORT toFollow);

enum class PathResult { kSent, kNotSendable, kFailed };
// REC_PATH records: the path's clip lines over the clip, surface and line
// attributes. A path made only of curves is not sent: the group ends with
// the no-path marker (kNotSendable).
PathResult WritePath(DeviceBlock *block, PATHOBJ *ppo, CLIPOBJ *pco, SURFOBJ *pso, LINEATTRS *pla, USHORT toFollow);

// A REC_SURFACE record with the palette the translation gives, then the
// bits in chunks.
BOOL WriteSurface(DeviceBlock *block, SURFOBJ *pso, XLATEOBJ *pxlo, USHORT toFollow);

// A REC_LINEATTRS record.
BOOL WriteLineAttrs(DeviceBlock *block, LINEATTRS *pla, USHORT toFollow);

// Whether a path's clip lines form one chain, each line starting where the
// one before it ended.
bool ClipLinesConnected(PATHOBJ *ppo, CLIPOBJ *pco, SURFOBJ *pso);

}  // namespace drawrec
