// DLGTEMPLATE and DLGTEMPLATEEX, read through a bounds-checked view.

#include "quiv/kernel/unicode.h"
#include "quiv/user/dialogs.h"
#include "quiv/user/resource_reader.h"

namespace quiv::user {

std::optional<DialogTemplate> ParseDialogTemplate(const BYTE *data, size_t size) {
  if (!data) return std::nullopt;
  ResourceReader r(data, size);
  DialogTemplate t;
  WORD version = r.Word();
  WORD signature = r.Word();
  WORD count;
  if (version == 1 && signature == 0xFFFF) {
    t.extended = true;
    t.helpId = r.Dword();
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    // DLGTEMPLATE starts with its style: the two words just read.
    t.style = DWORD(version) | (DWORD(signature) << 16);
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.Field();
  t.className = r.Field();
  t.caption = r.String();
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    if (t.extended) {
      t.weight = r.Word();
      t.italic = r.Byte() != 0;
      r.Byte();  // charset
    }
    t.faceName = r.String();
  }
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.AlignDword();
    DialogItem item;
    if (t.extended) {
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = t.extended ? r.Dword() : r.Word();
    item.className = r.Field();
    item.title = r.Field();
    WORD extra = r.Word();
    // The creation data's size word counts itself in a DLGTEMPLATE.
    if (extra) item.creationData = r.Bytes(t.extended ? extra : size_t(extra) >= 2 ? extra - 2u : 0u);
    t.items.push_back(std::move(item));
  }
  if (!r.ok()) return std::nullopt;
  return t;
}

std::u16string ItemClassName(const NameOrOrdinal &cls) {
  switch (cls.ordinal) {
    case 0:
      return cls.name;
    case 0x80:
      return u"Button";
    case 0x81:
      return u"Edit";
    case 0x82:
      return u"Static";
    case 0x83:
      return u"ListBox";
    case 0x84:
      return u"ScrollBar";
    case 0x85:
      return u"ComboBox";
    default:
      return u"#" + Utf16FromUtf8(std::to_string(cls.ordinal));
  }
}

bool FindResourceData(HINSTANCE instance, const void *name, WORD type, bool unicode, const BYTE **data, size_t *size) {
  LPCWSTR typeName = reinterpret_cast<LPCWSTR>(uintptr_t(type));
  HRSRC res = unicode ? FindResourceW(instance, static_cast<LPCWSTR>(name), typeName)
                      : FindResourceA(instance, static_cast<LPCSTR>(name), reinterpret_cast<LPCSTR>(typeName));
  if (!res) return false;
  HGLOBAL loaded = LoadResource(instance, res);
  *data = static_cast<const BYTE *>(LockResource(loaded));
  *size = SizeofResource(instance, res);
  return *data != nullptr;
}

}  // namespace quiv::user
