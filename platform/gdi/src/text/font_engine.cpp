// Face matching over the face map, fontconfig and the added font files;
// instances of a face at a size, with their metrics by GDI's rules.
#include "quiv/gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

#include "font_file.h"
#include "quiv/kernel/unicode.h"

namespace quiv::gdi {

namespace {

constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kFixedPitch = 1;  // FIXED_PITCH in LOGFONT's lfPitchAndFamily
constexpr BYTE kFfRoman = 0x10, kFfSwiss = 0x20, kFfModern = 0x30, kFfScript = 0x40, kFfDecorative = 0x50;
constexpr BYTE kSymbolCharSet = 2;

// The entry of the map for a Windows face, or null.
const FaceMapEntry *MapEntry(std::u16string_view face) {
  for (const FaceMapEntry &entry : FaceMap())
    if (EqualsNoCase(entry.windowsFace, face)) return &entry;
  return nullptr;
}

const FaceMapEntry &EntryNamed(std::u16string_view face) { return *MapEntry(face); }

// The face GDI falls back to when the one asked for is not installed.
const FaceMapEntry &FallbackEntry(const FontRequest &request) {
  if (request.charSet == kSymbolCharSet) return EntryNamed(u"Symbol");
  BYTE family = request.pitchAndFamily & kFamilyMask;
  if (family == kFfModern || (request.pitchAndFamily & 3) == kFixedPitch) return EntryNamed(u"Courier New");
  if (family == kFfRoman) return EntryNamed(u"Times New Roman");
  return EntryNamed(u"Arial");
}

std::u16string NameRecord(FT_Face face, FT_UShort nameId) {
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  std::u16string fallback;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) || name.name_id != nameId) continue;
    if (name.platform_id != TT_PLATFORM_MICROSOFT) continue;
    std::u16string text;
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      text.push_back(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
    if (name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES) return text;
    if (fallback.empty()) fallback = text;
  }
  return fallback;
}

void ReadDesignOf(FT_Face face, FontDesignMetrics *d) {
  *d = FontDesignMetrics();
  d->unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
  d->xMin = face->bbox.xMin, d->yMin = face->bbox.yMin, d->xMax = face->bbox.xMax, d->yMax = face->bbox.yMax;
  d->hheaAscender = face->ascender, d->hheaDescender = face->descender;
  d->hheaLineGap = face->height - (face->ascender - face->descender);
  d->advanceWidthMax = face->max_advance_width;
  d->underlineThickness = face->underline_thickness, d->underlinePosition = face->underline_position;
  if (auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    d->hheaLineGap = hhea->Line_Gap;
    d->caretSlopeRise = hhea->caret_Slope_Rise, d->caretSlopeRun = hhea->caret_Slope_Run;
  }
  if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
    d->italicAngle = static_cast<int>(std::lround(post->italicAngle / 65536.0 * 10));
  if (auto *head = static_cast<TT_Header *>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD))) d->lowestRecPPEM = head->Lowest_Rec_PPEM;
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF) {
    d->winAscent = os2->usWinAscent, d->winDescent = os2->usWinDescent;
    d->typoAscender = os2->sTypoAscender, d->typoDescender = os2->sTypoDescender, d->typoLineGap = os2->sTypoLineGap;
    d->xAvgCharWidth = os2->xAvgCharWidth;
    d->capHeight = os2->version >= 2 ? os2->sCapHeight : 0;
    d->xHeight = os2->version >= 2 ? os2->sxHeight : 0;
    d->subscriptXSize = os2->ySubscriptXSize, d->subscriptYSize = os2->ySubscriptYSize;
    d->subscriptXOffset = os2->ySubscriptXOffset, d->subscriptYOffset = os2->ySubscriptYOffset;
    d->superscriptXSize = os2->ySuperscriptXSize, d->superscriptYSize = os2->ySuperscriptYSize;
    d->superscriptXOffset = os2->ySuperscriptXOffset, d->superscriptYOffset = os2->ySuperscriptYOffset;
    d->strikeoutSize = os2->yStrikeoutSize, d->strikeoutPosition = os2->yStrikeoutPosition;
    d->weightClass = os2->usWeightClass;
    d->fsSelection = os2->fsSelection, d->fsType = os2->fsType;
    std::copy(std::begin(os2->panose), std::end(os2->panose), std::begin(d->panose));
    d->unicodeRanges[0] = static_cast<DWORD>(os2->ulUnicodeRange1),
    d->unicodeRanges[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
    d->unicodeRanges[2] = static_cast<DWORD>(os2->ulUnicodeRange3),
    d->unicodeRanges[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
    if (os2->version >= 1) {
      d->codePageRanges[0] = static_cast<DWORD>(os2->ulCodePageRange1);
      d->codePageRanges[1] = static_cast<DWORD>(os2->ulCodePageRange2);
    }
    d->firstChar = os2->usFirstCharIndex, d->lastChar = os2->usLastCharIndex;
  } else {
    // No OS/2 table: the horizontal header stands in.
    d->winAscent = face->ascender, d->winDescent = -face->descender;
    d->typoAscender = face->ascender, d->typoDescender = face->descender;
    d->xAvgCharWidth = face->max_advance_width / 2;
    d->weightClass = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    d->strikeoutSize = face->underline_thickness, d->strikeoutPosition = d->unitsPerEm / 4;
  }
  if (d->winAscent + d->winDescent <= 0) d->winAscent = d->unitsPerEm * 4 / 5, d->winDescent = d->unitsPerEm / 5;
  d->familyName = NameRecord(face, TT_NAME_ID_FONT_FAMILY);
  if (d->familyName.empty() && face->family_name) d->familyName = Utf16FromUtf8(face->family_name);
  d->styleName = NameRecord(face, TT_NAME_ID_FONT_SUBFAMILY);
  if (d->styleName.empty() && face->style_name) d->styleName = Utf16FromUtf8(face->style_name);
  d->fullName = NameRecord(face, TT_NAME_ID_FULL_NAME);
  if (d->fullName.empty()) d->fullName = d->familyName + u" " + d->styleName;
  d->uniqueName = NameRecord(face, TT_NAME_ID_UNIQUE_ID);
  if (d->uniqueName.empty()) d->uniqueName = d->fullName;
}

// TEXTMETRIC's family bits of a face that is not in the map, from its
// PANOSE classification.
BYTE FamilyFromPanose(const FontDesignMetrics &d, bool fixed) {
  if (fixed || d.panose[3] == 9) return kFfModern;
  switch (d.panose[0]) {
    case 2:
      return d.panose[1] >= 11 && d.panose[1] <= 13 ? kFfSwiss : kFfRoman;
    case 3:
      return kFfScript;
    case 4:
    case 5:
      return kFfDecorative;
    default:
      return kFfSwiss;
  }
}

}  // namespace

// ---- Files ----

std::shared_ptr<FontFile> FontFile::Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto file = std::make_shared<FontFile>();
  file->path = path;
  file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (file->bytes.empty()) return nullptr;
  return file;
}

std::mutex &FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    return lib;
  }();
  return library;
}

// ---- Engine ----

struct FontEngine::State {
  std::mutex lock;
  struct Added {
    FontFaceEntry face;
    int count = 0;
  };
  std::vector<Added> added;
  std::map<std::tuple<std::u16string, bool, bool>, std::optional<FontFaceEntry>> installed;
  std::map<std::string, std::weak_ptr<FontFile>> files;
  struct InstanceKey {
    std::string file;
    int index;
    LONG height, width, weight, escapement;
    bool italic, simBold, simItalic;
    BYTE charSet, pitchAndFamily;
    std::u16string reported;
    std::array<LONG, 4> glyphMatrix;
    auto Tie() const {
      return std::tie(file, index, height, width, weight, escapement, italic, simBold, simItalic, charSet, pitchAndFamily,
                      reported, glyphMatrix);
    }
    bool operator<(const InstanceKey &o) const { return Tie() < o.Tie(); }
  };
  // Recently realised instances stay alive for the next request alike.
  std::map<InstanceKey, std::shared_ptr<FontInstance>> instances;
  std::vector<InstanceKey> recent;
  static constexpr size_t kKeep = 64;
};

FontEngine::FontEngine() : state_(std::make_unique<State>()) {}

FontEngine &FontEngine::Get() {
  static FontEngine *engine = new FontEngine();  // lives as long as the process
  return *engine;
}

bool FontEngine::FindInstalled(std::u16string_view family, bool bold, bool italic, FontFaceEntry *face) {
  auto key = std::make_tuple(std::u16string(family), bold, italic);
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    auto found = state_->installed.find(key);
    if (found != state_->installed.end()) {
      if (found->second) *face = *found->second;
      return found->second.has_value();
    }
  }
  std::optional<FontFaceEntry> result;
  std::string familyUtf8 = Utf8FromUtf16(family);
  {
    std::lock_guard<std::mutex> hold(FreeTypeLock());
    // fontconfig's configuration is let go as the process ends.
    static bool ready = [] {
      if (!FcInit()) return false;
      std::atexit([] { FcFini(); });
      return true;
    }();
    if (ready) {
      FcPattern *pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyUtf8.c_str()));
      FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult outcome;
      FcPattern *match = FcFontMatch(nullptr, pattern, &outcome);
      if (match) {
        bool sameFamily = false;
        FcChar8 *name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
          if (EqualsNoCase(Utf16FromUtf8(reinterpret_cast<const char *>(name)), family)) sameFamily = true;
        FcChar8 *file = nullptr;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, index = 0, spacing = FC_PROPORTIONAL;
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
          FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
          FcPatternGetInteger(match, FC_SLANT, 0, &slant);
          FcPatternGetInteger(match, FC_INDEX, 0, &index);
          FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
          FontFaceEntry entry;
          entry.file = reinterpret_cast<const char *>(file);
          entry.index = index;
          entry.family = std::u16string(family);
          entry.bold = weight >= FC_WEIGHT_DEMIBOLD;
          entry.italic = slant != FC_SLANT_ROMAN;
          entry.fixedPitch = spacing == FC_MONO;
          result = entry;
        }
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pattern);
    }
  }
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->installed[key] = result;
  if (result) *face = *result;
  return result.has_value();
}

FontMatch FontEngine::MatchFace(const FontRequest &request) {
  FontMatch match;
  bool bold = request.weight > 550;
  bool italic = request.italic;

  // Faces added by AddFontResource come first: the best style of the family.
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    const State::Added *best = nullptr;
    int bestScore = -1;
    for (const State::Added &added : state_->added) {
      if (!EqualsNoCase(added.face.family, request.face)) continue;
      int score = (added.face.bold == bold ? 2 : 0) + (added.face.italic == italic ? 1 : 0);
      if (score > bestScore) best = &added, bestScore = score;
    }
    if (best) {
      match.face = best->face;
      match.reportedFace = best->face.family;
    }
  }

  const FaceMapEntry *entry = nullptr;
  if (match.face.file.empty()) {
    entry = MapEntry(request.face);
    if (entry) {
      if (entry->bold) bold = true;
      if (FindInstalled(entry->freeFamily, bold, italic, &match.face))
        match.reportedFace = std::u16string(entry->windowsFace);
      else
        entry = nullptr;
    }
  }
  if (match.face.file.empty() && !request.face.empty() && FindInstalled(request.face, bold, italic, &match.face))
    match.reportedFace = match.face.family;
  if (match.face.file.empty()) {
    entry = &FallbackEntry(request);
    if (FindInstalled(entry->freeFamily, bold, italic, &match.face)) match.reportedFace = std::u16string(entry->windowsFace);
  }
  if (match.face.file.empty()) return match;  // no font at all on this machine

  match.simulateBold = bold && !match.face.bold;
  match.simulateItalic = italic && !match.face.italic;
  match.symbolCodes = entry && EqualsNoCase(entry->windowsFace, u"Symbol");
  if (entry)
    match.pitchAndFamily = entry->pitchAndFamily & kFamilyMask;
  else if (match.face.fixedPitch)
    match.pitchAndFamily = kFfModern;
  return match;
}

std::shared_ptr<FontFile> FontEngine::OpenFile(const std::string &path, int) {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto &slot = state_->files[path];
  if (auto file = slot.lock()) return file;
  auto file = FontFile::Load(path);
  slot = file;
  return file;
}

std::shared_ptr<FontInstance> FontEngine::Realize(const FontRequest &request) {
  FontMatch match = MatchFace(request);
  if (match.face.file.empty()) return nullptr;
  State::InstanceKey key{match.face.file,
                         match.face.index,
                         request.height,
                         request.width,
                         request.weight,
                         request.escapement,
                         request.italic,
                         match.simulateBold,
                         match.simulateItalic,
                         request.charSet,
                         request.pitchAndFamily,
                         match.reportedFace,
                         {request.glyphMatrix[0], request.glyphMatrix[1], request.glyphMatrix[2], request.glyphMatrix[3]}};
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    auto found = state_->instances.find(key);
    if (found != state_->instances.end()) return found->second;
  }
  auto file = OpenFile(match.face.file, match.face.index);
  if (!file) return nullptr;
  std::shared_ptr<FontInstance> instance(new FontInstance());
  if (!instance->Open(file, match, request)) return nullptr;
  std::lock_guard<std::mutex> hold(state_->lock);
  auto [slot, inserted] = state_->instances.emplace(key, instance);
  if (!inserted) return slot->second;
  state_->recent.push_back(key);
  if (state_->recent.size() > State::kKeep) {
    state_->instances.erase(state_->recent.front());
    state_->recent.erase(state_->recent.begin());
  }
  return instance;
}

std::vector<std::u16string> FontEngine::AddFontFile(const std::string &hostPath, bool privateToProcess, bool enumerated) {
  std::vector<std::u16string> families;
  auto file = FontFile::Load(hostPath);
  if (!file) return families;
  std::vector<FontFaceEntry> faces;
  {
    std::lock_guard<std::mutex> hold(FreeTypeLock());
    FT_Face face = nullptr;
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index) {
      if (FT_New_Memory_Face(FreeTypeLibrary(), file->bytes.data(), static_cast<FT_Long>(file->bytes.size()), index, &face))
        break;
      count = face->num_faces;
      if (FT_IS_SCALABLE(face) && FT_IS_SFNT(face)) {
        FontDesignMetrics design;
        ReadDesignOf(face, &design);
        FontFaceEntry entry;
        entry.file = hostPath;
        entry.index = static_cast<int>(index);
        entry.family = design.familyName;
        entry.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        entry.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        entry.fixedPitch = FT_IS_FIXED_WIDTH(face);
        entry.privateFont = privateToProcess;
        entry.enumerated = enumerated;
        if (!entry.family.empty()) faces.push_back(entry);
      }
      FT_Done_Face(face);
    }
  }
  std::lock_guard<std::mutex> hold(state_->lock);
  for (const FontFaceEntry &face : faces) {
    auto same = std::find_if(state_->added.begin(), state_->added.end(),
                             [&](const State::Added &a) { return a.face.file == face.file && a.face.index == face.index; });
    if (same != state_->added.end())
      ++same->count;
    else
      state_->added.push_back({face, 1});
    if (std::find(families.begin(), families.end(), face.family) == families.end()) families.push_back(face.family);
  }
  // Instances of the faces the new family now hides must not be reused.
  state_->instances.clear();
  state_->recent.clear();
  return families;
}

bool FontEngine::RemoveFontFile(const std::string &hostPath) {
  std::lock_guard<std::mutex> hold(state_->lock);
  bool removed = false;
  for (auto it = state_->added.begin(); it != state_->added.end();) {
    if (it->face.file == hostPath) {
      removed = true;
      if (--it->count == 0) {
        it = state_->added.erase(it);
        continue;
      }
    }
    ++it;
  }
  if (removed) state_->instances.clear(), state_->recent.clear();
  return removed;
}

std::vector<FontEngine::FamilyInfo> FontEngine::Families() {
  std::vector<FamilyInfo> families;
  auto listed = [&](std::u16string_view name) {
    return std::any_of(families.begin(), families.end(), [&](const FamilyInfo &f) { return EqualsNoCase(f.name, name); });
  };
  for (const FaceMapEntry &entry : FaceMap()) {
    FontRequest request;
    request.face = std::u16string(entry.windowsFace);
    FontMatch match = MatchFace(request);
    if (match.face.file.empty() || !EqualsNoCase(match.reportedFace, entry.windowsFace) || listed(entry.windowsFace)) continue;
    families.push_back({std::u16string(entry.windowsFace), match});
  }
  std::vector<std::u16string> added;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    for (const State::Added &a : state_->added)
      if (a.face.enumerated) added.push_back(a.face.family);
  }
  for (const std::u16string &name : added) {
    if (listed(name)) continue;
    FontRequest request;
    request.face = name;
    families.push_back({name, MatchFace(request)});
  }
  return families;
}

bool FontEngine::ReadDesign(const std::string &hostPath, int index, FontDesignMetrics *design) {
  auto file = OpenFile(hostPath, index);
  if (!file) return false;
  std::lock_guard<std::mutex> hold(FreeTypeLock());
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(FreeTypeLibrary(), file->bytes.data(), static_cast<FT_Long>(file->bytes.size()), index, &face))
    return false;
  ReadDesignOf(face, design);
  FT_Done_Face(face);
  return true;
}

// ---- Instances ----

struct FontInstance::FtFace {
  FT_Face face = nullptr;
  ~FtFace() {
    if (face) {
      std::lock_guard<std::mutex> hold(FreeTypeLock());
      FT_Done_Face(face);
    }
  }
};

FontInstance::~FontInstance() = default;

bool FontInstance::Open(std::shared_ptr<FontFile> file, const FontMatch &match, const FontRequest &request) {
  file_ = std::move(file);
  match_ = match;
  ft_ = std::make_unique<FtFace>();
  {
    std::lock_guard<std::mutex> hold(FreeTypeLock());
    if (FT_New_Memory_Face(FreeTypeLibrary(), file_->bytes.data(), static_cast<FT_Long>(file_->bytes.size()), match.face.index,
                           &ft_->face))
      return false;
    ReadDesignOf(ft_->face, &design_);
  }
  const FontDesignMetrics &d = design_;
  double cell = d.winAscent + d.winDescent;
  // A negative height is the em, a positive one the cell; no height is a
  // cell of 16 pixels.
  LONG height = request.height == 0 ? 16 : request.height;
  // A cell height is met by the nearest whole em (the glyphs are hinted at a
  // whole number of pixels per em) whose cell does not come out taller.
  if (height < 0) {
    scaleY_ = -static_cast<double>(height) / d.unitsPerEm;
  } else {
    long em = std::max(1L, std::lround(height * d.unitsPerEm / cell));
    while (em > 1 && std::lround(cell * em / d.unitsPerEm) > height) --em;
    scaleY_ = static_cast<double>(em) / d.unitsPerEm;
  }
  scaleX_ = scaleY_;
  if (request.width > 0 && d.xAvgCharWidth > 0) scaleX_ = static_cast<double>(request.width) / d.xAvgCharWidth;
  LONG ppemY = std::max<LONG>(1, std::lround(scaleY_ * d.unitsPerEm));
  LONG ppemX = std::max<LONG>(1, std::lround(scaleX_ * d.unitsPerEm));
  if (FT_Set_Pixel_Sizes(ft_->face, static_cast<FT_UInt>(ppemX), static_cast<FT_UInt>(ppemY))) return false;
  escapement_ = request.escapement % 3600;
  std::copy(std::begin(request.glyphMatrix), std::end(request.glyphMatrix), glyphMatrix_);
  hasGlyphMatrix_ = request.HasGlyphMatrix();

  FontMetrics &m = metrics_;
  m.emHeight = ppemY;
  m.ascent = std::lround(d.winAscent * scaleY_);
  m.descent = std::lround(d.winDescent * scaleY_);
  m.height = m.ascent + m.descent;
  m.internalLeading = std::lround((cell - d.unitsPerEm) * scaleY_);
  double hheaSpan = d.hheaAscender - d.hheaDescender;
  m.externalLeading = std::max<LONG>(0, std::lround((d.hheaLineGap - (cell - hheaSpan)) * scaleY_));
  m.aveCharWidth = std::lround(d.xAvgCharWidth * scaleX_);
  m.maxCharWidth = std::lround(d.advanceWidthMax * scaleX_);
  if (match.simulateBold) {
    // A face made bold by the engine is one pixel wider per character.
    m.aveCharWidth += 1, m.maxCharWidth += 1;
    m.weight = 700;
  } else {
    m.weight = static_cast<LONG>(d.weightClass);
  }
  m.italic = (match.face.italic || match.simulateItalic) ? 0xFF : 0;
  m.firstChar = d.firstChar >= 2 ? static_cast<char16_t>(d.firstChar - 2) : 0;
  m.defaultChar = static_cast<char16_t>(m.firstChar + 1);
  m.breakChar = static_cast<char16_t>(m.firstChar + 2);
  m.lastChar = d.lastChar;
  bool fixed = FT_IS_FIXED_WIDTH(ft_->face);
  BYTE family = match.pitchAndFamily ? match.pitchAndFamily : FamilyFromPanose(d, fixed);
  // TMPF_FIXED_PITCH set means a variable pitch; TMPF_VECTOR | TMPF_TRUETYPE.
  m.pitchAndFamily = static_cast<BYTE>(family | (fixed ? 0 : 1) | 2 | 4);
  // The Symbol face has its own character set whatever was asked for.
  m.charSet = match.symbolCodes ? kSymbolCharSet : request.charSet;
  glyphs_.resize(static_cast<size_t>(std::max<FT_Long>(1, ft_->face->num_glyphs)));
  return true;
}

namespace {

// The Symbol face's codes (also as U+F020 to U+F0FF, where symbol fonts keep
// them) and the Unicode characters a Unicode face shows them with: Greek
// letters, mathematical signs, arrows, card suits and the pieces of tall
// brackets and integrals. Where the face lacks the sign, a near one stands
// in; the codes Symbol leaves empty (0x7F to 0x9F, 0xF0, 0xFF) show the
// default glyph.
struct SymbolSign {
  char16_t sign, standIn;
};

SymbolSign SymbolToUnicode(char32_t ch) {
  static const char16_t kLower[0x5F] = {
      0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
      0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
      0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
      0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
      0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
      0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
      0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C,
  };
  constexpr char16_t kEmpty = 0xFFFF;  // no face has a glyph for it
  static const char16_t kUpper[0x60] = {
      0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
      0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
      0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
      0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
      0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
      0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, kEmpty, 0x232A, 0x222B, 0x2320,
      0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, kEmpty,
  };
  static const SymbolSign kStandIns[] = {
      {0x2245, 0x2243}, {0x23D0, 0x007C}, {0x23AF, 0x2014}, {0x2205, 0x00D8}, {0x2329, 0x27E8}, {0x232A, 0x27E9},
  };
  char32_t code = ch >= 0xF020 && ch <= 0xF0FF ? ch - 0xF000 : ch;
  char16_t sign = static_cast<char16_t>(ch);
  if (code >= 0x20 && code <= 0x7E)
    sign = kLower[code - 0x20];
  else if (code >= 0x7F && code <= 0x9F)
    sign = kEmpty;
  else if (code >= 0xA0 && code <= 0xFF)
    sign = kUpper[code - 0xA0];
  else if (ch > 0xFFFF)
    sign = kEmpty;
  for (const SymbolSign &s : kStandIns)
    if (s.sign == sign) return s;
  return {sign, 0};
}

}  // namespace

UINT FontInstance::GlyphIndex(char32_t ch) {
  std::lock_guard<std::mutex> hold(mutex_);
  bool symbolCodes = ft_->face->charmap && ft_->face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  // A Unicode face serving the Symbol face reads its codes as Symbol's.
  if (!symbolCodes && match_.symbolCodes) {
    SymbolSign sign = SymbolToUnicode(ch);
    FT_UInt glyph = FT_Get_Char_Index(ft_->face, sign.sign);
    return glyph || !sign.standIn ? glyph : FT_Get_Char_Index(ft_->face, sign.standIn);
  }
  FT_UInt glyph = FT_Get_Char_Index(ft_->face, ch);
  if (!glyph && symbolCodes && ch < 0x100) glyph = FT_Get_Char_Index(ft_->face, 0xF000 | ch);
  return glyph;
}

bool FontInstance::HasGlyph(char32_t ch) { return GlyphIndex(ch) != 0; }

const GlyphImage &FontInstance::Glyph(UINT glyph) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (glyph >= glyphs_.size()) glyph = 0;
  auto &slot = glyphs_[glyph];
  if (!slot) slot = std::make_unique<GlyphImage>(Render(glyph, nullptr, true));
  return *slot;
}

GlyphImage FontInstance::RenderTransformed(UINT glyph, const LONG matrix[4]) {
  std::lock_guard<std::mutex> hold(mutex_);
  return Render(glyph, matrix, true);
}

GlyphImage FontInstance::RenderUpright(UINT glyph) {
  if (!Turned()) return Glyph(glyph);
  std::lock_guard<std::mutex> hold(mutex_);
  return Render(glyph, nullptr, false);
}

namespace {

// The transform of an instance's glyphs: the slant of a face made italic by
// the engine, the escapement's turn, the request's glyph matrix, then a
// further matrix (both 16.16, as MAT2 gives them). False when there is none.
bool GlyphTransform(LONG escapement, const LONG *glyphMatrix, const LONG *matrix, bool slant, FT_Matrix *out) {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;  // x' = m11 x + m12 y; y' = m21 x + m22 y
  bool any = false;
  if (slant) m12 = 0.2126, any = true;  // about 12 degrees
  if (escapement) {
    double angle = escapement * M_PI / 1800.0, cs = std::cos(angle), sn = std::sin(angle);
    double n11 = cs * m11 - sn * m21, n12 = cs * m12 - sn * m22, n21 = sn * m11 + cs * m21, n22 = sn * m12 + cs * m22;
    m11 = n11, m12 = n12, m21 = n21, m22 = n22;
    any = true;
  }
  for (const LONG *mat : {glyphMatrix, matrix}) {
    if (!mat) continue;
    // MAT2: x' = eM11 x + eM21 y, y' = eM12 x + eM22 y.
    double a = mat[0] / 65536.0, b = mat[1] / 65536.0, c = mat[2] / 65536.0, e = mat[3] / 65536.0;
    double n11 = a * m11 + c * m21, n12 = a * m12 + c * m22, n21 = b * m11 + e * m21, n22 = b * m12 + e * m22;
    m11 = n11, m12 = n12, m21 = n21, m22 = n22;
    any = true;
  }
  out->xx = static_cast<FT_Fixed>(std::lround(m11 * 65536)), out->xy = static_cast<FT_Fixed>(std::lround(m12 * 65536));
  out->yx = static_cast<FT_Fixed>(std::lround(m21 * 65536)), out->yy = static_cast<FT_Fixed>(std::lround(m22 * 65536));
  return any;
}

}  // namespace

bool FontInstance::LoadTransformed(UINT glyph, const LONG *matrix, bool turned, int32_t loadFlags) {
  FT_Face face = ft_->face;
  FT_Matrix transform;
  bool transformed = GlyphTransform(turned ? escapement_ : 0, turned && hasGlyphMatrix_ ? glyphMatrix_ : nullptr, matrix,
                                    match_.simulateItalic, &transform);
  FT_Set_Transform(face, transformed ? &transform : nullptr, nullptr);
  if (transformed) loadFlags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(face, glyph, loadFlags)) return false;
  // A face made bold by the engine is one pixel bolder across.
  if (match_.simulateBold && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_EmboldenXY(&face->glyph->outline, 64, 0);
  return true;
}

namespace {

// The box of the pixels of a rendered bitmap for which `inked` holds; false
// when there are none.
template <class Inked>
bool InkBox(const FT_Bitmap &bitmap, Inked inked, int *x0, int *y0, int *x1, int *y1) {
  *x0 = static_cast<int>(bitmap.width), *x1 = -1, *y0 = static_cast<int>(bitmap.rows), *y1 = -1;
  for (int y = 0; y < static_cast<int>(bitmap.rows); ++y)
    for (int x = 0; x < static_cast<int>(bitmap.width); ++x)
      if (inked(x, y)) *x0 = std::min(*x0, x), *x1 = std::max(*x1, x), *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
  return *x1 >= 0;
}

}  // namespace

GlyphImage FontInstance::Render(UINT glyph, const LONG *matrix, bool turned) {
  GlyphImage image;
  FT_Int32 flags = FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  if (!LoadTransformed(glyph, matrix, turned, flags) && !LoadTransformed(0, matrix, turned, flags)) return image;
  FT_GlyphSlot slot = ft_->face->glyph;
  // Advances are the design widths rounded at this size, so that text keeps
  // the extents the face's metrics promise; the outlines are hinted.
  image.advance = static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16);
  if (match_.simulateBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) image.advance += 1;
  double angle = (turned ? escapement_ : 0) * M_PI / 1800.0;
  double x = image.advance * 64 * std::cos(angle), y = image.advance * 64 * std::sin(angle);
  if (turned && hasGlyphMatrix_) {
    const LONG *g = glyphMatrix_;
    double gx = (x * g[0] + y * g[2]) / 65536.0, gy = (x * g[1] + y * g[3]) / 65536.0;
    x = gx, y = gy;
  }
  image.advanceX = static_cast<int>(std::lround(x));
  image.advanceY = static_cast<int>(std::lround(y));
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) return image;
  const FT_Bitmap &bitmap = slot->bitmap;
  auto inked = [&](int x, int y) {
    const unsigned char *row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    return bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] & (0x80 >> (x % 8))) != 0 : row[x] >= 128;
  };
  // The image is cut to its ink: a glyph without any (a space) is empty.
  int x0, y0, x1, y1;
  if (!InkBox(bitmap, inked, &x0, &y0, &x1, &y1)) return image;
  image.left = slot->bitmap_left + x0;
  image.top = slot->bitmap_top - y0;
  image.width = x1 - x0 + 1;
  image.height = y1 - y0 + 1;
  image.pitch = (image.width + 31) / 32 * 4;
  image.bits.assign(static_cast<size_t>(image.pitch) * image.height, 0);
  image.rowStart.reserve(static_cast<size_t>(image.height) + 1);
  for (int y = 0; y < image.height; ++y) {
    image.rowStart.push_back(static_cast<uint32_t>(image.runs.size()));
    for (int x = 0; x < image.width;) {
      if (!inked(x0 + x, y0 + y)) {
        ++x;
        continue;
      }
      int start = x;
      for (; x < image.width && inked(x0 + x, y0 + y); ++x)
        image.bits[static_cast<size_t>(y) * image.pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      image.runs.emplace_back(static_cast<uint16_t>(start), static_cast<uint16_t>(x));
    }
  }
  image.rowStart.push_back(static_cast<uint32_t>(image.runs.size()));
  return image;
}

GreyGlyphImage FontInstance::RenderGrey(UINT glyph, const LONG *matrix, int maxLevel) {
  std::lock_guard<std::mutex> hold(mutex_);
  GreyGlyphImage image;
  // Hinted as the monochrome glyphs are, then covered in 256 steps.
  FT_Int32 flags = FT_LOAD_TARGET_MONO;
  if (!LoadTransformed(glyph, matrix, true, flags) && !LoadTransformed(0, matrix, true, flags)) return image;
  FT_GlyphSlot slot = ft_->face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return image;
  const FT_Bitmap &bitmap = slot->bitmap;
  auto level = [&](int x, int y) -> int {
    const unsigned char *row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80 >> (x % 8))) ? maxLevel : 0;
    int greys = std::max(2, static_cast<int>(bitmap.num_grays));
    return (row[x] * maxLevel + (greys - 1) / 2) / (greys - 1);
  };
  int x0, y0, x1, y1;
  if (!InkBox(
          bitmap, [&](int x, int y) { return level(x, y) > 0; }, &x0, &y0, &x1, &y1))
    return image;
  image.left = slot->bitmap_left + x0;
  image.top = slot->bitmap_top - y0;
  image.width = x1 - x0 + 1;
  image.height = y1 - y0 + 1;
  image.pitch = (image.width + 3) / 4 * 4;
  image.levels.assign(static_cast<size_t>(image.pitch) * image.height, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.levels[static_cast<size_t>(y) * image.pitch + x] = static_cast<uint8_t>(level(x0 + x, y0 + y));
  return image;
}

bool FontInstance::Outline(UINT glyph, const LONG *matrix, GlyphOutline *outline, bool hinted) {
  std::lock_guard<std::mutex> hold(mutex_);
  outline->contours.clear();
  FT_Int32 flags = (hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING) | FT_LOAD_NO_BITMAP;
  if (!LoadTransformed(glyph, matrix, true, flags)) return false;
  FT_GlyphSlot slot = ft_->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const FT_Outline &o = slot->outline;
  int start = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    int end = o.contours[c];
    std::vector<GlyphOutline::Point> contour;
    for (int p = start; p <= end; ++p)
      contour.push_back(
          {static_cast<LONG>(o.points[p].x), static_cast<LONG>(o.points[p].y), FT_CURVE_TAG(o.tags[p]) == FT_CURVE_TAG_ON});
    start = end + 1;
    if (!contour.empty()) outline->contours.push_back(std::move(contour));
  }
  return true;
}

namespace {

// GDI's table tags have their first character in the lowest byte,
// FreeType's in the highest.
FT_ULong FreeTypeTag(uint32_t tag) { return (tag & 0xFF) << 24 | (tag & 0xFF00) << 8 | (tag >> 8 & 0xFF00) | tag >> 24; }

constexpr uint32_t kCollectionTag = 0x66637474;  // "ttcf": the whole collection file

uint32_t BigEndian32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t BigEndian16(const unsigned char *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The bytes of a whole face: the file, or in a collection the file from the
// face's own table directory on (the collection as a whole is "ttcf").
bool WholeFace(const FontFile &file, int index, uint32_t tag, size_t *start) {
  const std::vector<unsigned char> &b = file.bytes;
  bool collection = b.size() >= 12 && BigEndian32(b.data()) == 0x74746366;  // "ttcf"
  if (tag == kCollectionTag) {
    *start = 0;
    return collection;
  }
  *start = 0;
  if (!collection) return true;
  size_t entry = 12 + 4 * static_cast<size_t>(index);
  if (index < 0 || entry + 4 > b.size() || static_cast<uint32_t>(index) >= BigEndian32(b.data() + 8)) return false;
  *start = BigEndian32(b.data() + entry);
  return *start < b.size();
}

}  // namespace

bool FontInstance::TableLength(uint32_t tag, size_t *length) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (tag == 0 || tag == kCollectionTag) {
    size_t start;
    if (!WholeFace(*file_, match_.face.index, tag, &start)) return false;
    *length = file_->bytes.size() - start;
    return true;
  }
  FT_ULong bytes = 0;
  if (FT_Load_Sfnt_Table(ft_->face, FreeTypeTag(tag), 0, nullptr, &bytes)) return false;
  *length = bytes;
  return true;
}

bool FontInstance::ReadTable(uint32_t tag, size_t offset, void *buffer, size_t length) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (tag == 0 || tag == kCollectionTag) {
    size_t start;
    if (!WholeFace(*file_, match_.face.index, tag, &start)) return false;
    size_t size = file_->bytes.size() - start;
    if (offset > size || length > size - offset) return false;
    std::memcpy(buffer, file_->bytes.data() + start + offset, length);
    return true;
  }
  FT_ULong bytes = length;
  if (!length) return true;
  if (FT_Load_Sfnt_Table(ft_->face, FreeTypeTag(tag), static_cast<FT_Long>(offset), static_cast<FT_Byte *>(buffer), &bytes))
    return false;
  return true;
}

const std::vector<FontInstance::KerningPair> &FontInstance::KerningPairs() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (kerningRead_) return kerning_;
  }
  std::vector<KerningPair> pairs = ReadKerningPairs();
  std::lock_guard<std::mutex> hold(mutex_);
  if (!kerningRead_) kerning_ = std::move(pairs), kerningRead_ = true;
  return kerning_;
}

std::vector<FontInstance::KerningPair> FontInstance::ReadKerningPairs() {
  std::vector<KerningPair> pairs;
  size_t length = 0;
  if (!TableLength(0x6E72656B, &length) || length < 4) return pairs;  // "kern"
  std::vector<unsigned char> kern(length);
  if (!ReadTable(0x6E72656B, 0, kern.data(), length)) return pairs;

  // The characters of each glyph, by the codes callers use with this face.
  std::vector<std::pair<UINT, char16_t>> characters;
  if (match_.symbolCodes) {
    for (char32_t code = 0x20; code <= 0xFF; ++code)
      if (UINT g = GlyphIndex(code)) characters.emplace_back(g, static_cast<char16_t>(code));
  } else {
    std::lock_guard<std::mutex> hold(mutex_);
    FT_UInt g = 0;
    for (FT_ULong ch = FT_Get_First_Char(ft_->face, &g); g; ch = FT_Get_Next_Char(ft_->face, ch, &g))
      if (ch <= 0xFFFF) characters.emplace_back(g, static_cast<char16_t>(ch));
  }
  std::sort(characters.begin(), characters.end());
  auto charactersOf = [&](UINT glyph) {
    auto first = std::lower_bound(characters.begin(), characters.end(), std::make_pair(glyph, char16_t(0)));
    auto last = first;
    while (last != characters.end() && last->first == glyph) ++last;
    return std::make_pair(first, last);
  };

  // The horizontal kerning of version 0's format 0 subtables; a subtable
  // marked to override replaces the amounts before it.
  std::map<std::pair<char16_t, char16_t>, int> amounts;
  const unsigned char *b = kern.data(), *end = b + kern.size();
  if (BigEndian16(b) != 0) return pairs;
  size_t tables = BigEndian16(b + 2);
  const unsigned char *sub = b + 4;
  for (size_t t = 0; t < tables && end - sub >= 6; ++t) {
    uint16_t subLength = BigEndian16(sub + 2), coverage = BigEndian16(sub + 4);
    const unsigned char *next = subLength >= 6 ? sub + subLength : end;
    bool horizontal = (coverage & 1) != 0, minimum = (coverage & 2) != 0, crossStream = (coverage & 4) != 0;
    bool override = (coverage & 8) != 0;
    if ((coverage >> 8) == 0 && horizontal && !minimum && !crossStream && end - sub >= 14) {
      size_t count = BigEndian16(sub + 6);
      const unsigned char *pair = sub + 14;
      // A long subtable's 16-bit length wraps: its pair count bounds it.
      count = std::min(count, static_cast<size_t>(end - pair) / 6);
      if (count * 6 + 14 > subLength) next = pair + count * 6;
      for (size_t i = 0; i < count; ++i, pair += 6) {
        auto [leftFirst, leftLast] = charactersOf(BigEndian16(pair));
        auto [rightFirst, rightLast] = charactersOf(BigEndian16(pair + 2));
        int value = static_cast<int16_t>(BigEndian16(pair + 4));
        for (auto l = leftFirst; l != leftLast; ++l)
          for (auto r = rightFirst; r != rightLast; ++r) {
            int &amount = amounts[{l->second, r->second}];
            amount = override ? value : amount + value;
          }
      }
    }
    if (next <= sub || next > end) break;
    sub = next;
  }
  pairs.reserve(amounts.size());
  for (const auto &[chars, amount] : amounts) pairs.push_back({chars.first, chars.second, amount});
  return pairs;
}

}  // namespace quiv::gdi
