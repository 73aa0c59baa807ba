// A small JSON reader for the UI scripts: objects, arrays, strings (UTF-8
// with escapes, \u and surrogate pairs), numbers, true, false and null.
// Nesting is bounded, so a hostile file cannot exhaust the stack.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::user {

class QUIV_INTERNAL JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // The value of a whole text; nullopt (with *error set) when it is not JSON.
  static std::optional<JsonValue> Parse(std::string_view text, std::string *error);

  Kind kind() const { return kind_; }
  bool IsObject() const { return kind_ == Kind::Object; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  bool IsBool() const { return kind_ == Kind::Bool; }

  double Number() const { return number_; }
  // The number as an integer within [minimum, maximum] (0 for NaN), so a
  // script's huge or odd numbers never overflow a conversion.
  long long Integer(long long minimum, long long maximum) const;
  bool Bool() const { return kind_ == Kind::Bool ? boolean_ : false; }
  const std::string &String() const { return text_; }  // UTF-8
  const std::vector<JsonValue> &Items() const { return items_; }
  const std::map<std::string, JsonValue> &Members() const { return members_; }
  // A member of an object; null when absent (or not an object).
  const JsonValue *Find(const std::string &key) const;

 private:
  friend class JsonParser;
  Kind kind_ = Kind::Null;
  double number_ = 0;
  bool boolean_ = false;
  std::string text_;
  std::vector<JsonValue> items_;
  std::map<std::string, JsonValue> members_;
};

}  // namespace quiv::user
