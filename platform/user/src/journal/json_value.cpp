// The JSON reader behind the UI scripts.

#include "quiv/user/json_value.h"

#include <cstdlib>

namespace quiv::user {

// Reads JSON text into a tree of JsonValue by recursive descent. Parse runs Document, Value picks
// a reader by the first character, and Object and Array call Value again for what they hold. The
// readers share pos_, the offset of the next unread byte, and error_. A false result travels
// straight up to Parse, which drops the partial tree and hands out the error.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool Document(JsonValue *out) {
    if (!Value(out, 0)) return false;
    Space();
    return pos_ == text_.size() || Fail("text after the value");
  }
  const std::string &error() const { return error_; }

 private:
  // Bounds the recursion, and with it the stack used. The outermost value has depth 0, so 65
  // nested arrays are read and a 66th fails.
  static constexpr int kMaxDepth = 64;

  // Keeps the first message, which comes from the innermost reader: when String fails in a member
  // name, Object's own call here does not replace the exact cause. Returns false so that callers
  // can pass it on.
  bool Fail(const char *what) {
    if (error_.empty()) error_ = std::string(what) + " at offset " + std::to_string(pos_);
    return false;
  }
  void Space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool Literal(std::string_view word) {
    // Compares just the word's length: "truex" passes here and fails in the caller, which finds x
    // where it expects an end or a separator.
    if (text_.substr(pos_, word.size()) != word) return Fail("an unknown word");
    pos_ += word.size();
    return true;
  }

  // The false and null cases leave fields untouched, so out must be a freshly made value, as it is
  // in each call here.
  bool Value(JsonValue *out, int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    Space();
    if (pos_ >= text_.size()) return Fail("a missing value");
    char c = text_[pos_];
    switch (c) {
      case '{':
        return Object(out, depth);
      case '[':
        return Array(out, depth);
      case '"':
        out->kind_ = JsonValue::Kind::String;
        return String(&out->text_);
      case 't':
        out->kind_ = JsonValue::Kind::Bool;
        out->boolean_ = true;
        return Literal("true");
      case 'f':
        out->kind_ = JsonValue::Kind::Bool;
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        // Anything else lands here, so a stray letter is reported by Number as an unexpected
        // character.
        return Number(out);
    }
  }

  bool Object(JsonValue *out, int depth) {
    out->kind_ = JsonValue::Kind::Object;
    ++pos_;
    Space();
    if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
    for (;;) {
      Space();
      std::string key;
      // Also reached after a comma, so {"a":1,} fails here.
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String(&key)) return Fail("a missing member name");
      Space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("a missing ':'");
      ++pos_;
      JsonValue member;
      if (!Value(&member, depth + 1)) return false;
      // When a name occurs twice, the later value replaces the earlier one.
      out->members_[key] = std::move(member);
      Space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
      return Fail("a missing ',' or '}'");
    }
  }

  bool Array(JsonValue *out, int depth) {
    out->kind_ = JsonValue::Kind::Array;
    ++pos_;
    Space();
    if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
    for (;;) {
      JsonValue item;
      // After a comma a value must follow: in [1,] the bracket goes to Number and fails.
      if (!Value(&item, depth + 1)) return false;
      out->items_.push_back(std::move(item));
      Space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
      return Fail("a missing ',' or ']'");
    }
  }

  // Takes exactly four digits and moves past them: 00e9 gives 14 * 16 + 9 = 233.
  bool Hex4(unsigned *value) {
    if (pos_ + 4 > text_.size()) return Fail("a short \\u escape");
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                       : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                              : 16u;
      if (digit > 15) return Fail("a bad \\u escape");
      *value = *value * 16 + digit;
    }
    return true;
  }

  // Writes one to four bytes by the size of the code: 0xE9 becomes C3 A9.
  static void Utf8(unsigned code, std::string *out) {
    if (code < 0x80) {
      *out += char(code);
    } else if (code < 0x800) {
      *out += char(0xC0 | (code >> 6));
      *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += char(0xE0 | (code >> 12));
      *out += char(0x80 | ((code >> 6) & 0x3F));
      *out += char(0x80 | (code & 0x3F));
    } else {
      *out += char(0xF0 | (code >> 18));
      *out += char(0x80 | ((code >> 12) & 0x3F));
      *out += char(0x80 | ((code >> 6) & 0x3F));
      *out += char(0x80 | (code & 0x3F));
    }
  }

  // Appends to out, so callers pass an empty string. Bytes from 0x80 up are copied without
  // checking that they form UTF-8.
  bool String(std::string *out) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        *out += c;
        continue;
      }
      // A backslash as the last byte ends up as an unterminated string.
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          *out += e;
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(&code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            unsigned low = 0;
            if (!Hex4(&low)) return false;
            if (low >= 0xDC00 && low < 0xE000)
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else
              code = 0xFFFD;
          } else if (code >= 0xD800 && code < 0xE000) {
            // Half a pair is no character by itself, so U+FFFD stands in for it.
            code = 0xFFFD;
          }
          Utf8(code, out);
          break;
        }
        default:
          return Fail("a bad escape");
      }
    }
    return Fail("an unterminated string");
  }

  bool Number(JsonValue *out) {
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    bool digits = false;
    // Takes the whole run of number characters and leaves the checking to strtod: 1-2 is taken as
    // one piece, strtod stops at the minus, and the result is "a bad number".
    while (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' || text_[pos_] == 'e' ||
                                   text_[pos_] == 'E' || text_[pos_] == '+' || text_[pos_] == '-')) {
      digits = digits || (text_[pos_] >= '0' && text_[pos_] <= '9');
      ++pos_;
    }
    if (!digits) return Fail("an unexpected character");
    // strtod needs a terminated string, which a string_view does not promise.
    std::string number(text_.substr(start, pos_ - start));
    char *end = nullptr;
    out->kind_ = JsonValue::Kind::Number;
    out->number_ = strtod(number.c_str(), &end);
    return (end && *end == 0) || Fail("a bad number");
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string *error) {
  JsonParser parser(text);
  JsonValue value;
  if (!parser.Document(&value)) {
    // Written only on failure; error may be null.
    if (error) *error = parser.error();
    return std::nullopt;
  }
  return value;
}

long long JsonValue::Integer(long long minimum, long long maximum) const {
  // Only NaN differs from itself.
  if (!(number_ == number_)) return 0;
  if (number_ <= double(minimum)) return minimum;
  // Limits are applied before the cast, because casting a double outside the range of long long is
  // undefined. Within 0 to 100, 250 gives 100 and 2.9 gives 2.
  if (number_ >= double(maximum)) return maximum;
  return static_cast<long long>(number_);
}

// The pointer leads into this value and must not outlive it; null means there is no such member.
const JsonValue *JsonValue::Find(const std::string &key) const {
  auto it = members_.find(key);
  return it == members_.end() ? nullptr : &it->second;
}

}  // namespace quiv::user
