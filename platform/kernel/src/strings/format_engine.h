// The printf-style formatter behind wsprintf, the C runtime's _snprintf
// family and FormatMessage inserts, for 8-bit and 16-bit characters.
#pragma once

#include <windows.h>

#include <stdarg.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quiv::strings {

// wsprintf's rules (fixed flag order, no floating point, the 0x prefix
// outside the width) or the C runtime's.
enum class Dialect { User, Crt };

enum class ArgKind { Int32, Int64, Pointer, Double };

// Where a format call takes its arguments from.
class ArgSource {
 public:
  virtual ~ArgSource() = default;
  virtual uint32_t Int32() = 0;
  virtual uint64_t Int64() = 0;
  virtual const void *Pointer() = 0;
  virtual double Double() = 0;
};

class VaListArgs : public ArgSource {
 public:
  explicit VaListArgs(va_list args) { va_copy(args_, args); }
  ~VaListArgs() override { va_end(args_); }
  VaListArgs(const VaListArgs &) = delete;
  VaListArgs &operator=(const VaListArgs &) = delete;
  uint32_t Int32() override { return static_cast<uint32_t>(va_arg(args_, int)); }
  uint64_t Int64() override { return va_arg(args_, unsigned long long); }
  const void *Pointer() override { return va_arg(args_, const void *); }
  double Double() override { return va_arg(args_, double); }

 private:
  va_list args_;
};

// Output into a buffer or a string: keeps up to capacity characters and
// counts everything produced.
template <class Char>
class Output {
 public:
  Output(Char *buffer, size_t capacity) : buffer_(buffer), capacity_(buffer ? capacity : 0) {}
  Output(std::basic_string<Char> *text, size_t capacity) : text_(text), capacity_(capacity) {}

  void Put(Char c) {
    if (length_ < capacity_) Store(c);
    ++length_;
  }
  void Fill(Char c, size_t count) {
    size_t room = length_ < capacity_ ? capacity_ - length_ : 0;
    for (size_t i = 0; i < count && i < room; ++i) Store(c, i);
    length_ += count;
  }
  template <class Source>
  void Append(const Source *text, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(static_cast<Char>(text[i]));
  }

  size_t Length() const { return length_; }
  size_t Stored() const { return length_ < capacity_ ? length_ : capacity_; }

 private:
  void Store(Char c, size_t ahead = 0) {
    if (text_)
      text_->push_back(c);
    else
      buffer_[length_ + ahead] = c;
  }

  Char *buffer_ = nullptr;
  std::basic_string<Char> *text_ = nullptr;
  size_t capacity_;
  size_t length_ = 0;
};

// Formats a whole format string.
template <class Char>
void FormatText(Dialect dialect, const Char *format, ArgSource &args, Output<Char> &out);

// The kinds of the arguments a format string takes, in order.
template <class Char>
void ArgumentKinds(Dialect dialect, const Char *format, std::vector<ArgKind> *kinds);

}  // namespace quiv::strings
