// Formatting of the engine's job: plain ASCII lines (texts in UTF-8), so
// that the port's capture can be read and compared as it is.
#include "job_output.h"

#include <cstdio>

namespace tl460eng {

namespace {

// Three functions build the consecutive parts of a job as strings: a PJL header with the ticket,
// one text block per page, and a closing footer. They keep no state and write nowhere, so joining
// the parts in order is up to the caller. Ticket and page settings share one formatter, which
// picks the notation by the entry's kind.
const char kUel[] = "\x1B%-12345X";

// The first call measures and the second fills. A failed conversion gives an empty string.
std::string Utf8(const std::u16string &text) {
  if (text.empty()) return std::string();
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// A text in double quotes; a quote or a line break inside would end it.
std::string Quoted(const std::u16string &text) {
  // Replacing after the conversion is sound, as the bytes of a multi-byte UTF-8 character are all
  // 0x80 or above and cannot match.
  std::string out = Utf8(text);
  for (char &c : out)
    if (c == '"' || c == '\r' || c == '\n') c = '\'';
  return "\"" + out + "\"";
}

std::string Value(const Entry &e) {
  char text[32];
  switch (e.kind) {
    case Entry::String:
      return Quoted(e.text);
    case Entry::Size: {
      LONG v = static_cast<LONG>(e.value);
      // Widened before negating, because the lowest LONG has no positive counterpart. The sign is
      // printed apart so that -5000 gives "-0.5000", where the whole part 0 could not carry it.
      unsigned long whole = static_cast<unsigned long>(v < 0 ? -static_cast<long long>(v) : v);
      std::snprintf(text, sizeof text, "%s%lu.%04lu", v < 0 ? "-" : "", whole / 10000, whole % 10000);
      return text;
    }
    case Entry::Integer:
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<LONG>(e.value)));
      return text;
    case Entry::Flag:
      break;
  }
  // Flags, and kinds without a case, are printed as unsigned numbers.
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(e.value));
  return text;
}

// The first match wins; with none, the job's name is written as an empty pair of quotes.
std::u16string Document(const std::vector<Entry> &ticket) {
  for (const Entry &e : ticket)
    if (e.kind == Entry::String && e.key == "DocumentName") return e.text;
  return std::u16string();
}

}  // namespace

std::string JobHeader(const std::vector<Entry> &ticket) {
  std::string out = std::string(kUel) + "@PJL JOB NAME=" + Quoted(Document(ticket)) + "\r\n";
  out += "@PJL COMMENT TL460ENG FORMAT=1\r\n";
  // The lines keep the ticket's order, so equal tickets give equal headers.
  for (const Entry &e : ticket) out += "@PJL SET TICKET." + e.key + "=" + Value(e) + "\r\n";
  out +=
      "@PJL ENTER LANGUAGE=PCL\r\n\x1B"
      "E";
  return out;
}

std::string PageBlock(const PageSummary &page) {
  char text[160];
  std::snprintf(text, sizeof text, "PAGE %lu", static_cast<unsigned long>(page.number));
  // Copied out here, since the buffer is used again for the box and the checksum.
  std::string out = text;
  for (const Entry &e : page.settings) out += " " + e.key + "=" + Value(e);
  if (page.hasBox)
    std::snprintf(text, sizeof text, " RECORDS=%lu BOX=%ld,%ld,%ld,%ld", static_cast<unsigned long>(page.records),
                  static_cast<long>(page.box[0]), static_cast<long>(page.box[1]), static_cast<long>(page.box[2]),
                  static_cast<long>(page.box[3]));
  else
    std::snprintf(text, sizeof text, " RECORDS=%lu BOX=NONE", static_cast<unsigned long>(page.records));
  out += text;
  // Padded to eight digits, and the form feed ends the page.
  std::snprintf(text, sizeof text, " CRC32=%08lX\r\n\f", static_cast<unsigned long>(page.crc));
  return out + text;
}

// Takes the ticket again so that the EOJ line carries the same name as the JOB line.
std::string JobFooter(const std::vector<Entry> &ticket, DWORD pages) {
  char text[64];
  std::snprintf(text, sizeof text, "@PJL COMMENT PAGES=%lu\r\n", static_cast<unsigned long>(pages));
  return std::string(
             "\x1B"
             "E") +
         kUel + text + "@PJL EOJ NAME=" + Quoted(Document(ticket)) + "\r\n" + kUel;
}

}  // namespace tl460eng
