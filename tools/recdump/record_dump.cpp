#include "record_dump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw_records.h"

namespace recdump {

namespace {

using namespace drawrec;

uint32_t Word(const std::string &s, size_t at) {
  uint32_t word = 0;
  if (at + sizeof word <= s.size()) memcpy(&word, s.data() + at, sizeof word);
  return word;
}

uint16_t Half(const std::string &s, size_t at) {
  uint16_t half = 0;
  if (at + sizeof half <= s.size()) memcpy(&half, s.data() + at, sizeof half);
  return half;
}

size_t RecordSize(const std::string &s, size_t at, uint32_t type) {
  switch (type) {
    case REC_BITBLT:
      return sizeof(BitBltRecord);
    case REC_STROKEFILLPATH:
      return sizeof(StrokeFillPathRecord);
    case REC_STROKEPATH:
      return sizeof(StrokePathRecord);
    case REC_FILLPATH:
      return sizeof(FillPathRecord);
    case REC_CLIP:
      return Word(s, at + offsetof(ClipRecord, length));
    case REC_PATH:
      return Word(s, at + offsetof(PathRecord, length));
    case REC_SURFACE:
      return std::max<size_t>(sizeof(SurfaceRecord) + 4 * Half(s, at + offsetof(SurfaceRecord, paletteCount)), kSurfaceMinSize);
    case REC_LINEATTRS:
      return sizeof(LineAttrsRecord) + 4 * std::max<size_t>(Word(s, at + offsetof(LineAttrsRecord, count)), 1);
    case REC_REALIZEBRUSH:
      return sizeof(RealizeBrushRecord);
    case REC_STRETCHBLT:
      return sizeof(StretchBltRecord);
    case REC_PAINT:
      return sizeof(PaintRecord);
    case REC_LINETO:
      return sizeof(LineToRecord);
    case REC_COPYBITS:
      return sizeof(CopyBitsRecord);
    case REC_STARTDOC:
      return sizeof(StartDocRecord);
    case REC_STARTPAGE:
    case REC_STARTBANDING:
    case REC_NEXTBAND:
    case REC_NOPATH:
      return 4;
    case REC_ERROR:
      return sizeof(ErrorRecord);
    case REC_TEXTOUT:
      return Word(s, at + offsetof(TextOutRecord, length));
    case REC_FONTQUERY:
      return sizeof(FontQueryRecord);
    default:
      return 0;
  }
}

const char *Name(uint32_t type) {
  switch (type) {
    case 0:
      return "bits";
    case REC_BITBLT:
      return "BITBLT";
    case REC_STROKEFILLPATH:
      return "STROKEFILLPATH";
    case REC_STROKEPATH:
      return "STROKEPATH";
    case REC_FILLPATH:
      return "FILLPATH";
    case REC_CLIP:
      return "CLIP";
    case REC_PATH:
      return "PATH";
    case REC_SURFACE:
      return "SURFACE";
    case REC_LINEATTRS:
      return "LINEATTRS";
    case REC_REALIZEBRUSH:
      return "REALIZEBRUSH";
    case REC_STRETCHBLT:
      return "STRETCHBLT";
    case REC_PAINT:
      return "PAINT";
    case REC_LINETO:
      return "LINETO";
    case REC_COPYBITS:
      return "COPYBITS";
    case REC_STARTDOC:
      return "STARTDOC";
    case REC_STARTPAGE:
      return "STARTPAGE";
    case REC_STARTBANDING:
      return "STARTBANDING";
    case REC_NEXTBAND:
      return "NEXTBAND";
    case REC_ERROR:
      return "ERROR";
    case REC_NOPATH:
      return "NOPATH";
    case REC_TEXTOUT:
      return "TEXTOUT";
    case REC_FONTQUERY:
      return "FONTQUERY";
    default:
      return "?";
  }
}

bool IsSubRecord(uint32_t type) {
  return type == 0 || type == REC_CLIP || type == REC_PATH || type == REC_SURFACE || type == REC_LINEATTRS;
}

template <class R>
R Read(const std::string &s, const Record &r) {
  R record = {};
  memcpy(&record, s.data() + r.at, std::min(sizeof record, r.size));
  return record;
}

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

std::string Rect(const RECTL &r) { return Format("(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom); }

std::string Brush(const BrushRef &b) {
  switch (b.kind) {
    case kBrushNone:
      return "none";
    case kBrushSolid:
      return Format("solid 0x%06X", b.value);
    case kBrushRealised:
      return Format("#%u", b.value);
    default:
      return Format("kind %u", b.kind);
  }
}

// The main fields of a record, for its line.
std::string Fields(const std::string &s, const Record &r) {
  switch (r.type) {
    case REC_BITBLT: {
      auto b = Read<BitBltRecord>(s, r);
      return Format("src=%u mask=%u clip=%u target=%s rop4=0x%04X brush=%s", b.hasSource, b.hasMask, b.hasClip,
                    Rect(b.target).c_str(), b.rop4, Brush(b.brush).c_str());
    }
    case REC_STRETCHBLT: {
      auto b = Read<StretchBltRecord>(s, r);
      return Format("src=%u mask=%u clip=%u target=%s source=%s mode=%u", b.hasSource, b.hasMask, b.hasClip,
                    Rect(b.target).c_str(), Rect(b.sourceRect).c_str(), b.stretchMode);
    }
    case REC_COPYBITS: {
      auto b = Read<CopyBitsRecord>(s, r);
      return Format("clip=%u target=%s from=(%d,%d)", b.hasClip, Rect(b.target).c_str(), b.sourcePoint.x, b.sourcePoint.y);
    }
    case REC_LINETO: {
      auto l = Read<LineToRecord>(s, r);
      return Format("clip=%u (%d,%d)-(%d,%d) brush=%s mix=0x%04X", l.hasClip, l.x1, l.y1, l.x2, l.y2, Brush(l.brush).c_str(),
                    l.mix);
    }
    case REC_PAINT: {
      auto p = Read<PaintRecord>(s, r);
      return Format("clip=%u brush=%s mix=0x%04X", p.hasClip, Brush(p.brush).c_str(), p.mix);
    }
    case REC_FILLPATH: {
      auto p = Read<FillPathRecord>(s, r);
      return Format("path=%u clip=%u brush=%s mix=0x%04X options=%u", p.hasPath, p.hasClip, Brush(p.brush).c_str(), p.mix,
                    p.fillOptions);
    }
    case REC_STROKEPATH: {
      auto p = Read<StrokePathRecord>(s, r);
      return Format("attrs=%u path=%u clip=%u brush=%s mix=0x%04X", p.hasLineAttrs, p.hasPath, p.hasClip, Brush(p.brush).c_str(),
                    p.mix);
    }
    case REC_REALIZEBRUSH: {
      auto b = Read<RealizeBrushRecord>(s, r);
      return Format("hatch=%u colours=0x%06X/0x%06X mask=%u", b.hatch, b.firstColour, b.secondColour, b.hasMask);
    }
    case REC_CLIP: {
      auto c = Read<ClipRecord>(s, r);
      std::string line = Format("id=%u options=%u rects=%u", c.clipId, c.options, c.count);
      if (c.count) line += " first=" + Rect(Read<RECTL>(s, {0, false, r.at + sizeof c, sizeof(RECTL)}));
      return line;
    }
    case REC_PATH: {
      auto p = Read<PathRecord>(s, r);
      return Format("lines=%u", p.count);
    }
    case REC_SURFACE: {
      auto f = Read<SurfaceRecord>(s, r);
      return Format("%ux%u format=%u stride=%u bits=%u palette=%u layout16=%u flags=%u chunks=%u", f.width, f.height, f.format,
                    f.stride, f.bitsSize, f.paletteCount, f.layout16, f.flags, f.chunkCount);
    }
    case REC_LINEATTRS: {
      auto a = Read<LineAttrsRecord>(s, r);
      return Format("flags=0x%X styles=%u state=0x%X", a.flags, a.count, a.styleState);
    }
    case REC_STARTDOC:
      return Format("continuation=%u", Read<StartDocRecord>(s, r).continuation);
    case REC_ERROR:
      return Format("code=%d", Read<ErrorRecord>(s, r).code);
    case REC_TEXTOUT: {
      auto t = Read<TextOutRecord>(s, r);
      return Format("kind=%u rect=%s fore=0x%06X opaque=0x%06X", t.kind, Rect(t.background).c_str(), t.foreground, t.opaque);
    }
    case REC_FONTQUERY: {
      auto q = Read<FontQueryRecord>(s, r);
      std::string face;
      for (char16_t c : q.face) {
        if (!c) break;
        face += c < 0x80 ? char(c) : '?';
      }
      return "face=" + face;
    }
    default:
      return "";
  }
}

// The sub-records a main record announces, in their order: each entry is
// a type (REC_SURFACE stands for a surface and its bits), and whether
// several records of it may come.
struct Expected {
  uint32_t type;
  bool several;
};

std::vector<Expected> Announced(const std::string &s, const Record &r) {
  std::vector<Expected> subs;
  auto add = [&](uint32_t has, uint32_t type, bool several = false) {
    if (has) subs.push_back({type, several});
  };
  switch (r.type) {
    case REC_BITBLT: {
      auto b = Read<BitBltRecord>(s, r);
      add(b.hasClip, REC_CLIP, true), add(b.hasMask, REC_SURFACE), add(b.hasSource, REC_SURFACE);
      break;
    }
    case REC_STRETCHBLT: {
      auto b = Read<StretchBltRecord>(s, r);
      add(b.hasClip, REC_CLIP, true), add(b.hasMask, REC_SURFACE), add(b.hasSource, REC_SURFACE);
      break;
    }
    case REC_COPYBITS:
      add(Read<CopyBitsRecord>(s, r).hasClip, REC_CLIP, true), add(1, REC_SURFACE);
      break;
    case REC_LINETO:
      add(Read<LineToRecord>(s, r).hasClip, REC_CLIP, true);
      break;
    case REC_PAINT:
      add(Read<PaintRecord>(s, r).hasClip, REC_CLIP, true);
      break;
    case REC_FILLPATH: {
      auto p = Read<FillPathRecord>(s, r);
      add(p.hasPath, REC_PATH, true), add(p.hasClip, REC_CLIP, true);
      break;
    }
    case REC_STROKEPATH: {
      auto p = Read<StrokePathRecord>(s, r);
      add(p.hasLineAttrs, REC_LINEATTRS), add(p.hasPath, REC_PATH, true), add(p.hasClip, REC_CLIP, true);
      break;
    }
    case REC_REALIZEBRUSH: {
      auto b = Read<RealizeBrushRecord>(s, r);
      add(b.hatch >= 6, REC_SURFACE), add(b.hasMask, REC_SURFACE);
      break;
    }
    default:
      break;
  }
  return subs;
}

// The brush a main record names, if any.
bool BrushOf(const std::string &s, const Record &r, BrushRef *brush) {
  switch (r.type) {
    case REC_BITBLT:
      *brush = Read<BitBltRecord>(s, r).brush;
      return true;
    case REC_LINETO:
      *brush = Read<LineToRecord>(s, r).brush;
      return true;
    case REC_PAINT:
      *brush = Read<PaintRecord>(s, r).brush;
      return true;
    case REC_FILLPATH:
      *brush = Read<FillPathRecord>(s, r).brush;
      return true;
    case REC_STROKEPATH:
      *brush = Read<StrokePathRecord>(s, r).brush;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<Record> SplitRecords(const std::string &stream, size_t *rest) {
  std::vector<Record> records;
  size_t at = 0;
  while (at + 4 <= stream.size()) {
    const uint32_t first = Word(stream, at), type = first & ~kGroupEnd;
    const size_t size = RecordSize(stream, at, type);
    if (size == 0 || at + size > stream.size()) break;
    records.push_back({type, (first & kGroupEnd) != 0, at, size});
    at += size;
    if (type == REC_SURFACE) {
      const size_t bits = Word(stream, records.back().at + offsetof(SurfaceRecord, bitsSize));
      if (at + bits > stream.size()) break;
      if (bits) records.push_back({0, false, at, bits});
      at += bits;
    }
  }
  if (rest) *rest = at;
  return records;
}

std::string Describe(const std::string &stream) {
  size_t rest = 0;
  std::string text;
  for (const Record &r : SplitRecords(stream, &rest)) {
    const bool sub = IsSubRecord(r.type);
    text += Format("%8zu %s%s %zu%s %s\n", r.at, sub ? "  " : "", Name(r.type), r.size, r.groupEnd ? " end" : "",
                   Fields(stream, r).c_str());
  }
  if (rest < stream.size()) text += Format("%8zu ? %zu bytes that are no record\n", rest, stream.size() - rest);
  return text;
}

std::string CheckGroups(const std::string &stream) {
  size_t rest = 0;
  const std::vector<Record> records = SplitRecords(stream, &rest);
  if (rest < stream.size()) return Format("at %zu: %zu bytes that are no record", rest, stream.size() - rest);
  uint32_t brushes = 0;
  for (size_t i = 0; i < records.size();) {
    const Record &main = records[i];
    if (IsSubRecord(main.type)) return Format("at %zu: a %s outside a group", main.at, Name(main.type));
    if (main.type == REC_STARTDOC && Read<StartDocRecord>(stream, main).continuation == 0) brushes = 0;
    BrushRef brush;
    if (BrushOf(stream, main, &brush) && brush.kind == kBrushRealised && brush.value >= brushes)
      return Format("at %zu: %s names brush #%u of %u realised", main.at, Name(main.type), brush.value, brushes);
    size_t next = i + 1;
    for (const Expected &e : Announced(stream, main)) {
      size_t count = 0;
      while (next < records.size() && records[next].type == e.type && (count == 0 || e.several)) {
        next += e.type == REC_SURFACE && next + 1 < records.size() && records[next + 1].type == 0 ? 2 : 1;
        ++count;
      }
      if (count == 0) {
        // A path the driver could not send ends its group with the marker.
        if (e.type == REC_PATH && next < records.size() && records[next].type == REC_NOPATH) break;
        return Format("at %zu: %s lacks its %s", main.at, Name(main.type), Name(e.type));
      }
    }
    if (next < records.size() && records[next].type == REC_NOPATH) ++next;
    size_t ends = 0;
    for (size_t k = i; k < next; ++k) ends += records[k].type != 0 && records[k].groupEnd;
    if (ends != 1) return Format("at %zu: the %s group carries %zu group ends", main.at, Name(main.type), ends);
    if (next < records.size() && IsSubRecord(records[next].type))
      return Format("at %zu: a %s more than %s announced", records[next].at, Name(records[next].type), Name(main.type));
    if (main.type == REC_REALIZEBRUSH) ++brushes;
    i = next;
  }
  return "";
}

}  // namespace recdump
