// A dialog template written in memory (DLGTEMPLATE with its DS_SETFONT
// font), for the common dialogs, which carry no resources of their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quiv::user {

class TemplateWriter {
 public:
  TemplateWriter(DWORD style, short cx, short cy, std::u16string_view caption) {
    Align(4);
    Put32(style | DS_SETFONT);
    Put32(0);  // extended style
    countAt_ = words_.size();
    Put16(0);  // items, counted as they come
    Put16(0), Put16(0), Put16(static_cast<WORD>(cx)), Put16(static_cast<WORD>(cy));
    Put16(0);  // no menu
    Put16(0);  // the dialog class
    PutText(caption);
    Put16(8);
    PutText(u"MS Sans Serif");
  }

  // A control of a predefined class (0x80 button, 0x81 edit, 0x82 static,
  // 0x83 list box, 0x85 combo box).
  void Add(WORD classOrdinal, WORD id, DWORD style, short x, short y, short cx, short cy, std::u16string_view text = u"") {
    Align(2);  // items start on a DWORD: words_ holds WORDs
    Put32(style | WS_CHILD | WS_VISIBLE);
    Put32(0);
    Put16(static_cast<WORD>(x)), Put16(static_cast<WORD>(y)), Put16(static_cast<WORD>(cx)), Put16(static_cast<WORD>(cy));
    Put16(id);
    Put16(0xFFFF), Put16(classOrdinal);
    PutText(text);
    Put16(0);  // no creation data
    ++words_[countAt_];
  }

  const DLGTEMPLATE *Template() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

 private:
  void Put16(WORD w) { words_.push_back(w); }
  void Put32(DWORD d) {
    Put16(LOWORD(d));
    Put16(HIWORD(d));
  }
  void PutText(std::u16string_view text) {
    for (char16_t c : text) Put16(c);
    Put16(0);
  }
  void Align(size_t words) {
    while (words_.size() % words) Put16(0);
  }

  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

}  // namespace quiv::user
