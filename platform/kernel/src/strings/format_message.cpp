// FormatMessage: system messages and message strings with inserts (%1 to
// %99, printf formats as %1!d!), escapes, line width and allocated output.
// Message tables of modules are not read: the system's modules have none.

#include <windows.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "format_engine.h"
#include "system_messages.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;

namespace quiv::strings {

namespace {

// Longest text one insert may produce.
constexpr size_t kInsertLimit = 0x10000;

// Arguments of FORMAT_MESSAGE_ARGUMENT_ARRAY: DWORD_PTR values from an
// insert's slot on.
class ArrayArgs : public ArgSource {
 public:
  // values points at the slot of the insert being formatted, and every read moves one DWORD_PTR
  // on, so a format that takes several arguments uses the slots after its own. The array carries
  // no length, so the caller must supply enough values.
  explicit ArrayArgs(const DWORD_PTR *values) : next_(values) {}
  uint32_t Int32() override { return static_cast<uint32_t>(*next_++); }
  uint64_t Int64() override { return *next_++; }
  const void *Pointer() override { return reinterpret_cast<const void *>(*next_++); }
  // Reinterprets the slot's bits instead of converting its number: 0x3FF0000000000000 reads as
  // 1.0.
  double Double() override { return std::bit_cast<double>(static_cast<uint64_t>(*next_++)); }

 private:
  const DWORD_PTR *next_;
};

// One argument taken from a va_list, kept so inserts can use it in any
// order and more than once.
struct Slot {
  // ReadVaList fills bits for integers and pointers and real for doubles; the other member stays
  // 0.
  uint64_t bits = 0;
  double real = 0;
};

// Reads saved slots from an insert's own position on. It keeps a reference to the vector, so the
// slots must outlive it; Expand holds them for the whole message.
class SlotArgs : public ArgSource {
 public:
  SlotArgs(const std::vector<Slot> &slots, size_t first) : slots_(slots), next_(first) {}
  uint32_t Int32() override { return static_cast<uint32_t>(Take().bits); }
  uint64_t Int64() override { return Take().bits; }
  const void *Pointer() override { return reinterpret_cast<const void *>(static_cast<uintptr_t>(Take().bits)); }
  double Double() override { return Take().real; }

 private:
  // Past the last slot this yields zeros, so a read beyond what was collected never indexes
  // outside the vector.
  Slot Take() { return next_ < slots_.size() ? slots_[next_++] : Slot(); }
  const std::vector<Slot> &slots_;
  size_t next_;
};

template <class Char>
struct Insert {
  size_t number;  // 1..99
  std::basic_string<Char> format;
};

// Builds the output: line breaks of the text become CR LF, or with a line
// width spaces; with a width of 1 to 254 lines are wrapped at spaces.
template <class Char>
class MessageWriter {
 public:
  // width is the low byte of the FormatMessage flags, 0 to 255.
  explicit MessageWriter(DWORD width) : width_(width) {}

  void Put(Char c) {
    if (!Wrapping()) {
      out_ += c;
      return;
    }
    line_ += c;
    // The line is broken as soon as it reaches the width, at its last space. With width 10, "hello
    // world" fills up at "hello worl": "hello" and CR LF go out, "worl" stays in line_ and the "d"
    // then joins it.
    if (line_.size() < width_) return;
    size_t space = line_.rfind(Char(' '));
    // Without a space there is nowhere to wrap, so the full line is cut at the width.
    if (space == std::basic_string<Char>::npos) {
      out_ += line_;
      line_.clear();
    } else {
      // Spaces before the break are dropped, so no output line ends in blanks.
      size_t end = space;
      while (end > 0 && line_[end - 1] == ' ') --end;
      out_.append(line_, 0, end);
      line_.erase(0, space + 1);
    }
    out_ += Char('\r');
    out_ += Char('\n');
  }

  // A line break of the message text.
  void SoftBreak() {
    // A width of 255 also gets a space here, although Wrapping() is false for it: the text's own
    // breaks vanish and no new ones are added.
    if (width_ == 0)
      Hard();
    else
      Put(' ');
  }

  // %n: a break that stays whatever the width.
  void HardBreak() {
    // The pending line has to go out first, or the break would land ahead of text that precedes
    // it.
    out_ += line_;
    line_.clear();
    Hard();
  }

  std::basic_string<Char> Finish() {
    // While wrapping, the last partial line is still held in line_ and would be lost without this.
    out_ += line_;
    line_.clear();
    return out_;
  }

 private:
  bool Wrapping() const { return width_ != 0 && width_ != FORMAT_MESSAGE_MAX_WIDTH_MASK; }
  void Hard() {
    out_ += Char('\r');
    out_ += Char('\n');
  }

  DWORD width_;
  std::basic_string<Char> out_, line_;
};

// Taking char16_t lets both character types share it; a negative char converts to a value far
// above '9' and is no digit.
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Reads "%N" or "%N!format!" at text[i] (the '%'); false for a format without
// its closing '!'. Sets end past it.
template <class Char>
bool ReadInsert(const std::basic_string<Char> &text, size_t i, Insert<Char> *insert, size_t *end) {
  // The caller has checked that text[i + 1] is a digit other than 0. At most two digits are read:
  // "%12!5d!" gives number 12 and format "5d", while "%123" is insert 12 followed by a literal 3.
  size_t j = i + 1;
  insert->number = text[j++] - '0';
  if (j < text.size() && IsDigit(text[j])) insert->number = insert->number * 10 + (text[j++] - '0');
  insert->format.clear();
  if (j < text.size() && text[j] == '!') {
    size_t close = text.find(Char('!'), j + 1);
    if (close == std::basic_string<Char>::npos) return false;
    insert->format = text.substr(j + 1, close - j - 1);
    j = close + 1;
  }
  *end = j;
  return true;
}

// Turns an insert into a complete format string: "5d" becomes "%5d", and an absent or empty format
// becomes "%s".
template <class Char>
std::basic_string<Char> SpecFormat(const Insert<Char> &insert) {
  std::basic_string<Char> format(1, Char('%'));
  if (insert.format.empty())
    format += Char('s');
  else
    format += insert.format;
  return format;
}

// Takes the arguments of every insert from a va_list, in slot order, each
// as the type its format reads.
template <class Char>
std::vector<Slot> ReadVaList(const std::basic_string<Char> &text, va_list *args) {
  // A va_list can only be read forwards and with the right types, so a first pass settles the kind
  // of every slot and a second one reads them. The scan must step through the text just as Expand
  // does.
  std::vector<ArgKind> kinds;
  std::vector<bool> known;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == '0') break;
    if (!IsDigit(text[i + 1])) {
      // Skips the escaped character too, so that the 1 in "%%1" is not taken for an insert.
      ++i;
      continue;
    }
    Insert<Char> insert;
    size_t end;
    // Expand reports the malformed insert itself when it gets there.
    if (!ReadInsert(text, i, &insert, &end)) break;
    std::vector<ArgKind> used;
    ArgumentKinds(Dialect::Crt, SpecFormat(insert).c_str(), &used);
    for (size_t k = 0; k < used.size(); ++k) {
      // An insert whose format takes several arguments claims consecutive slots from its own
      // number on.
      size_t slot = insert.number - 1 + k;
      if (slot >= kinds.size()) {
        // Slots no insert names are read at pointer size.
        kinds.resize(slot + 1, ArgKind::Pointer);
        known.resize(slot + 1, false);
      }
      // known separates slots an insert has claimed from mere filler: in "%2!d! %1!d!" slot 0
      // starts as filler and is then set to Int32.
      if (!known[slot])
        kinds[slot] = used[k];
      else if (kinds[slot] != used[k] && kinds[slot] != ArgKind::Double && used[k] != ArgKind::Double)
        kinds[slot] = ArgKind::Pointer;  // read at the wider integer size
      known[slot] = true;
    }
    // The loop's own increment then lands on end.
    i = end - 1;
  }
  std::vector<Slot> slots(kinds.size());
  for (size_t s = 0; s < kinds.size(); ++s) {
    switch (kinds[s]) {
      case ArgKind::Int32:
        // Going through uint32_t keeps the upper half zero: -1 is stored as 0xFFFFFFFF, and
        // SlotArgs::Int32 returns the same 32 bits.
        slots[s].bits = static_cast<uint32_t>(va_arg(*args, int));
        break;
      case ArgKind::Int64:
        slots[s].bits = va_arg(*args, unsigned long long);
        break;
      case ArgKind::Pointer:
        slots[s].bits = reinterpret_cast<uintptr_t>(va_arg(*args, void *));
        break;
      case ArgKind::Double:
        slots[s].real = va_arg(*args, double);
        break;
    }
  }
  return slots;
}

// Expands a message; false with the last error set.
template <class Char>
bool Expand(const std::basic_string<Char> &text, DWORD flags, va_list *args, std::basic_string<Char> *result) {
  bool ignore = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the caller passes a plain array in place of the va_list
  // pointer.
  const DWORD_PTR *array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? reinterpret_cast<const DWORD_PTR *>(args) : nullptr;
  std::vector<Slot> slots;
  bool slotsRead = false;
  MessageWriter<Char> out(flags & FORMAT_MESSAGE_MAX_WIDTH_MASK);
  size_t i = 0;
  while (i < text.size()) {
    Char c = text[i];
    if (c == '\r' || c == '\n') {
      out.SoftBreak();
      // CR LF counts as one break; a lone CR or LF is one as well.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c != '%') {
      out.Put(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return Fail(ERROR_INVALID_PARAMETER, false);
    Char next = text[i + 1];
    // %0 ends the message, dropping whatever follows, a final line break included.
    if (next == '0') break;
    if (IsDigit(next)) {
      Insert<Char> insert;
      size_t end;
      if (!ReadInsert(text, i, &insert, &end)) return Fail(ERROR_INVALID_PARAMETER, false);
      if (ignore) {
        // Ignored inserts are copied through unchanged, yet they must still be well formed.
        for (size_t k = i; k < end; ++k) out.Put(text[k]);
      } else {
        // Missing arguments are an error only once an insert needs them.
        if (!args) return Fail(ERROR_INVALID_PARAMETER, false);
        std::basic_string<Char> value;
        Output<Char> sink(&value, kInsertLimit);
        if (array) {
          ArrayArgs source(array + insert.number - 1);
          FormatText(Dialect::Crt, SpecFormat(insert).c_str(), source, sink);
        } else {
          // Reading advances the caller's va_list, so it happens once, at the first insert; later
          // inserts reuse the slots.
          if (!slotsRead) slots = ReadVaList(text, args), slotsRead = true;
          SlotArgs source(slots, insert.number - 1);
          FormatText(Dialect::Crt, SpecFormat(insert).c_str(), source, sink);
        }
        // Inserted text is wrapped like the rest but not scanned again: a % in it stays literal
        // and its line breaks are not converted.
        for (Char v : value) out.Put(v);
      }
      i = end;
      continue;
    }
    if (next == 'n')
      out.HardBreak();
    else if (next == 'r')
      out.Put('\r');
    else if (next == 't')
      out.Put('\t');
    else {
      // %% %. %! %space ... stand for the character; kept as they are
      // when inserts are ignored.
      if (ignore) out.Put('%');
      out.Put(next);
    }
    i += 2;
  }
  *result = out.Finish();
  return true;
}

bool IsSystemLanguage(DWORD language) {
  // Only the primary language counts, so 0x0809 passes like 0x0409, both having primary language
  // 9.
  WORD primary = PRIMARYLANGID(LANGIDFROMLCID(language));
  return language == 0 || primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

template <class Char>
DWORD FormatMessageT(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, Char *buffer, DWORD size, va_list *args) {
  std::basic_string<Char> text;
  // The order of these tests sets the precedence: a string wins over the system table, which wins
  // over a module.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) return Fail(ERROR_INVALID_PARAMETER, 0);
    text = static_cast<const Char *>(source);
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!IsSystemLanguage(languageId)) return Fail(ERROR_RESOURCE_LANG_NOT_FOUND, 0);
    const char *message = SystemMessageText(messageId);
    if (!message) return Fail(ERROR_MR_MID_NOT_FOUND, 0);
    for (const char *p = message; *p; ++p) text += static_cast<Char>(*p);
    // Added before expansion, so a line width turns this break into a space.
    text += Char('\r');
    text += Char('\n');
  } else if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND, 0);
  } else {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }

  std::basic_string<Char> message;
  if (!Expand(text, flags, args, &message)) return 0;

  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // In this mode the buffer argument is really the address of a pointer that receives the block,
    // which the caller releases with LocalFree.
    Char **target = reinterpret_cast<Char **>(buffer);
    if (!target) return Fail(ERROR_INVALID_PARAMETER, 0);
    *target = nullptr;
    if (message.empty()) {
      // An empty message returns 0 just as a failure does; clearing the last error lets callers
      // tell them apart.
      SetLastError(NO_ERROR);
      return 0;
    }
    // size is a minimum here: a 12-character message with size 100 gets 100 characters, with size
    // 0 it gets 13.
    size_t count = std::max<size_t>(size, message.size() + 1);
    Char *block = static_cast<Char *>(LocalAlloc(LMEM_FIXED, count * sizeof(Char)));
    if (!block) return 0;
    std::copy(message.begin(), message.end(), block);
    block[message.size()] = 0;
    *target = block;
    return static_cast<DWORD>(message.size());
  }
  // The terminator must fit too, and nothing is written when it does not. The returned length
  // leaves it out.
  if (message.size() + 1 > size) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER, 0);
  std::copy(message.begin(), message.end(), buffer);
  buffer[message.size()] = 0;
  if (message.empty()) SetLastError(NO_ERROR);
  return static_cast<DWORD>(message.size());
}

}  // namespace

}  // namespace quiv::strings

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize,
                            va_list *Arguments) {
  return quiv::Guarded<DWORD>(0, [&]() -> DWORD {
    // The type of lpBuffer selects the character type, and with it how a string in lpSource is
    // read.
    return quiv::strings::FormatMessageT(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize, Arguments);
  });
}

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer, DWORD nSize,
                            va_list *Arguments) {
  return quiv::Guarded<DWORD>(0, [&]() -> DWORD {
    return quiv::strings::FormatMessageT(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize, Arguments);
  });
}
