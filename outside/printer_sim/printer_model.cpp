/*
 * Simulates a printer: it turns a stream of print bytes into pages, ink and paper use, job counts
 * and replies. Feed splits the stream and hands job lines to PjlLine, embedded management data to
 * ManagementRequest and form feeds to PageDone. PageDone first runs the page triggers of a
 * scenario, and these, like Tick and Event, change the state through Apply and Set. StatusByte,
 * DeviceId and Describe are computed from that state at each call. Save and Load carry it as
 * key=value lines, without unparsed input, waiting replies or the current job.
 */
#include "printer_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace printer_sim {

namespace {

const char kUel[] = "\x1B%-12345X";
constexpr size_t kUelSize = 9;
constexpr long kMostLeadingZeros = 16380;
// Ink per page and per byte of raster data, in percent of a pen.
constexpr double kInkPerPage = 0.05;
// Feed charges non-zero bytes only, so 50,000 of them take one percent of a pen.
constexpr double kInkPerRasterByte = 0.00002;

std::string Trim(const std::string &text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

// Changes ASCII letters only and keeps the length, so PjlLine can use a position found in the
// upper-case copy on the original line.
std::string Upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool ParseLong(const std::string &text, long *value) {
  if (text.empty()) return false;
  char *end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  if (*end) return false;
  *value = v;
  return true;
}

bool ParseBool(const std::string &text, bool *value) {
  std::string t = Upper(text);
  if (t == "1" || t == "ON" || t == "TRUE" || t == "OPEN" || t == "YES") {
    *value = true;
    return true;
  }
  if (t == "0" || t == "OFF" || t == "FALSE" || t == "CLOSED" || t == "NO") {
    *value = false;
    return true;
  }
  return false;
}

}  // namespace

// Writes the level as two hexadecimal digits but lets only 0 to 9 appear, stepping down until both
// fit. 100 is 0x64 and gives "64"; 95 is 0x5F, falls to 89 (0x59) and gives "59".
std::string LevelDigits(int level) {
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  while (level > 0 && ((level & 15) > 9 || (level >> 4) > 9)) --level;
  return std::string(1, static_cast<char>('0' + (level >> 4))) + static_cast<char>('0' + (level & 15));
}

PrinterModel::PrinterModel() {
  // The order is fixed: Feed, Set, DeviceId and Load use index 0 for black and 1 for colour, and
  // the names form the ink keys that Save writes.
  pens.push_back({"black", 100.0, 30890});
  pens.push_back({"colour", 100.0, 31048});
}

void PrinterModel::Note(const std::string &line) {
  if (log) log(line);
}

// --- print data ---------------------------------------------------------------

void PrinterModel::Feed(const uint8_t *data, size_t size) {
  dataBytes += size;
  // Input can be cut anywhere, so each call adds to what the last one left over. The position
  // moves only past finished items; a break leaves an unfinished one in pending_ for the next
  // call.
  pending_.append(reinterpret_cast<const char *>(data), size);
  size_t at = 0;
  for (;;) {
    if (at >= pending_.size()) break;
    // The UEL starts every job and every language again.
    if (pending_.compare(at, kUelSize, kUel, std::min(kUelSize, pending_.size() - at)) == 0) {
      // The compare covers just the bytes present, so a lone ESC at the end also matches and waits
      // here for what follows.
      if (pending_.size() - at < kUelSize) break;
      at += kUelSize;
      mode_ = Mode::Pjl;
      skipZeros_ = 0;
      continue;
    }
    if (mode_ == Mode::Pjl) {
      // Zero bytes before the job (up to 16380) are padding.
      if (pending_[at] == '\0' && skipZeros_ < kMostLeadingZeros) {
        // The count lasts across calls and starts again at a UEL. Zero number 16381 fails the test
        // and switches to the page language below.
        ++at;
        ++skipZeros_;
        continue;
      }
      if (pending_.compare(at, 4, "@PJL", 0, std::min<size_t>(4, pending_.size() - at)) == 0 || pending_[at] == '\r' ||
          pending_[at] == '\n') {
        size_t end = pending_.find('\n', at);
        // Without a line feed the line waits for more input until 4096 bytes are held; then it is
        // closed at the last byte, which keeps pending_ from growing without end.
        if (end == std::string::npos) {
          if (pending_.size() - at < 4096) break;
          end = pending_.size() - 1;
        }
        PjlLine(Trim(pending_.substr(at, end - at)));
        at = end + 1;
        continue;
      }
      // Anything else is the page description language itself.
      mode_ = Mode::Pcl;
      if (language.empty()) language = "PCL";
    }
    unsigned char c = static_cast<unsigned char>(pending_[at]);
    if (c == 0x0C) {
      PageDone();
      ++at;
      continue;
    }
    if (c != 0x1B) {
      ++at;
      continue;
    }
    // An escape sequence: ESC and one character, or a parameterized
    // sequence ESC group kind [value letter]... that may carry data.
    if (at + 1 >= pending_.size()) break;
    char first = pending_[at + 1];
    if (first == '%' && pending_.compare(at, 2, "\x1B%") == 0 && at + kUelSize > pending_.size()) break;
    if (first < '!' || first > '/') {
      at += 2;
      continue;
    }
    size_t p = at + 2;
    if (p >= pending_.size()) break;
    char group = pending_[p++];
    bool complete = false;
    size_t dataNeeded = 0;
    char kind = 0;
    // Each turn reads one value and its letter; a lower-case letter goes on with the same sequence
    // and an upper-case one ends it. In ESC*b2m10W, m takes 2 and the loop goes on, then W ends it
    // and sets dataNeeded to 10.
    while (p < pending_.size()) {
      size_t start = p;
      while (p < pending_.size() &&
             (isdigit(static_cast<unsigned char>(pending_[p])) || pending_[p] == '+' || pending_[p] == '-' || pending_[p] == '.'))
        ++p;
      if (p >= pending_.size()) break;
      char letter = pending_[p++];
      long value = atol(pending_.substr(start, p - 1 - start).c_str());
      if (letter == 'W' || letter == 'w' || letter == 'V' || letter == 'v') {
        dataNeeded = value > 0 ? static_cast<size_t>(value) : 0;
        kind = letter;
      }
      if (letter >= '@' && letter <= '^') {
        complete = true;
        break;
      }
      if (dataNeeded) break;  // a lower-case data letter: its data comes now
    }
    // The input ends inside the sequence. The position still points to its ESC, so the next call
    // parses it again from the start.
    if (!complete && !dataNeeded) break;
    if (dataNeeded) {
      // Nothing is charged until the block is complete, or the repeat in the next call would count
      // the same bytes twice.
      if (pending_.size() - p < dataNeeded) break;
      std::string block = pending_.substr(p, dataNeeded);
      p += dataNeeded;
      // Blocks of other sequences have no effect but must still be consumed, or their bytes would
      // be read as escapes and form feeds.
      if (first == '*' && group == 'b') {
        uint64_t ink = 0;
        for (unsigned char b : block)
          if (b) ++ink;
        rasterBytesOnPage_ += ink;
        // Planes before the last (V) are colour, the last (W) black.
        Pen &pen = (kind == 'V' || kind == 'v') ? pens[1] : pens[0];
        pen.level = std::max(0.0, pen.level - ink * kInkPerRasterByte);
      } else if (first == '&' && group == 'b' && block.compare(0, 4, "PML ") == 0) {
        ManagementRequest(block.substr(4));
      }
    }
    at = p;
  }
  pending_.erase(0, at);
}

void PrinterModel::PjlLine(const std::string &line) {
  if (line.empty()) return;
  std::string upper = Upper(line);
  if (upper.compare(0, 4, "@PJL") != 0) return;
  std::string command = Trim(upper.substr(4));
  std::string original = Trim(line.substr(4));
  if (command.compare(0, 3, "JOB") == 0) {
    size_t name = upper.find("NAME");
    currentJob = "";
    if (name != std::string::npos) {
      size_t q1 = line.find('"', name), q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
      if (q2 != std::string::npos) currentJob = line.substr(q1 + 1, q2 - q1 - 1);
    }
    Note("job started: " + (currentJob.empty() ? std::string("(no name)") : currentJob));
  } else if (command.compare(0, 3, "EOJ") == 0) {
    ++jobsDone;
    lastJob = currentJob;
    Note("job complete: " + (currentJob.empty() ? std::string("(no name)") : currentJob) + ", " + std::to_string(pagesPrinted) +
         " pages printed in all");
    currentJob.clear();
  } else if (command.compare(0, 14, "ENTER LANGUAGE") == 0) {
    size_t eq = command.find('=');
    language = eq == std::string::npos ? "PCL" : Trim(command.substr(eq + 1));
    // From here on Feed takes bytes as page language and no longer looks for job lines, until the
    // next UEL.
    mode_ = Mode::Pcl;
  } else if (command.compare(0, 3, "SET") == 0) {
    std::string rest = Trim(original.substr(3));
    size_t eq = rest.find('=');
    if (eq != std::string::npos) pjlSettings[Upper(Trim(rest.substr(0, eq)))] = Trim(rest.substr(eq + 1));
  } else if (command.compare(0, 4, "INFO") == 0) {
    std::string what = Trim(command.substr(4));
    // Replies queue up until TakeReply fetches them, each closed by a form feed. An unknown
    // subject still gets this heading and the form feed.
    reply_ += "@PJL INFO " + what + "\r\n";
    if (what == "ID") {
      reply_ += "\"" + model + "\"\r\n";
    } else if (what == "STATUS") {
      // The first condition that holds decides, so a jam hides an open cover. ONLINE reports the
      // switch alone: with no paper the code is 41002 while ONLINE can still be TRUE.
      int code = 10001;
      std::string display = "READY";
      if (jammed)
        code = 42000, display = "PAPER JAM";
      else if (coverOpen)
        code = 40021, display = "CLOSE COVER";
      else if (paper <= 0)
        code = 41002, display = "LOAD PAPER";
      else if (!online)
        code = 10000, display = "OFFLINE";
      reply_ +=
          "CODE=" + std::to_string(code) + "\r\nDISPLAY=\"" + display + "\"\r\nONLINE=" + (online ? "TRUE" : "FALSE") + "\r\n";
    } else if (what == "PAGECOUNT") {
      reply_ += "PAGECOUNT=" + std::to_string(pagesPrinted) + "\r\n";
    }
    reply_ += "\x0C";
  }
}

void PrinterModel::ManagementRequest(const std::string &request) {
  // Command 4 (set), then per object: identifier, value.
  if (request.empty() || static_cast<unsigned char>(request[0]) != 4) return;
  size_t p = 1;
  // An object takes a two-byte identifier length, the identifier, a two-byte header and the value.
  // A request cut short ends the walk, and objects stored before the cut remain.
  while (p + 2 <= request.size()) {
    size_t idLength = (static_cast<unsigned char>(request[p]) << 8) | static_cast<unsigned char>(request[p + 1]);
    p += 2;
    if (p + idLength + 2 > request.size()) return;
    std::string id;
    for (size_t i = 0; i < idLength; ++i) id += (i ? "." : "") + std::to_string(static_cast<unsigned char>(request[p + i]));
    p += idLength;
    unsigned char h0 = static_cast<unsigned char>(request[p]), h1 = static_cast<unsigned char>(request[p + 1]);
    p += 2;
    // The upper six bits are the type, the other ten the length: 0x08 0x02 means type 2 with two
    // bytes.
    int type = h0 >> 2;
    size_t valueLength = ((h0 & 3) << 8) | h1;
    if (p + valueLength > request.size()) return;
    std::string value;
    if (type == 1 || type == 2 || type == 3 || type == 8) {
      uint32_t v = 0;
      // The high byte comes first and at most four count: 0x01 0x2C gives 300. Only a full
      // four-byte value can turn negative in the cast, so a single 0xFF is 255 and four of them
      // are -1.
      for (size_t i = 0; i < valueLength && i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(request[p + i]);
      value = std::to_string(static_cast<int32_t>(v));
    } else {
      value = request.substr(p, valueLength);
    }
    p += valueLength;
    objects[id] = value;
    Note("management object " + id + " = " + value);
  }
}

void PrinterModel::PageDone() {
  // Held pages count too: 2 printed and 1 held make this page 4. The sum does not change when Set
  // releases held pages.
  long number = pagesPrinted + pagesHeld + 1;
  // Runs before the ready test, so that an event for this page, such as paper-out, already holds
  // this page.
  RunTriggers(true, static_cast<double>(number));
  bool ready = online && !coverOpen && !jammed && paper > 0;
  if (!ready) {
    ++pagesHeld;
    Note("page " + std::to_string(number) + " held: " +
         (paper <= 0  ? "out of paper"
          : coverOpen ? "cover open"
          : jammed    ? "paper jam"
                      : "offline"));
  } else {
    --paper;
    ++sheetsUsed;
    ++pagesPrinted;
    for (Pen &pen : pens) pen.level = std::max(0.0, pen.level - kInkPerPage);
    std::ostringstream line;
    line << std::fixed << std::setprecision(2) << "page " << number << " printed (" << rasterBytesOnPage_ << " ink bytes), black "
         << pens[0].level << "%, colour " << pens[1].level << "%, " << paper << " sheets left";
    Note(line.str());
  }
  rasterBytesOnPage_ = 0;
}

std::string PrinterModel::TakeReply(size_t most) {
  std::string out = reply_.substr(0, most);
  reply_.erase(0, out.size());
  return out;
}

// --- status ---------------------------------------------------------------------

uint8_t PrinterModel::StatusByte() const {
  // 0x80 is always set, and 0x08 means no fault. Online with paper and no fault gives 0x98; out of
  // paper while online gives 0xB0, whose 0x20 is the port drivers' DRV_STATUS_PAPER_OUT.
  uint8_t status = 0x80;
  if (online) status |= 0x10;
  if (paper <= 0) status |= 0x20;
  if (!(paper <= 0 || jammed || coverOpen)) status |= 0x08;
  return status;
}

std::string PrinterModel::DeviceId() const {
  // The S field: 34 characters after "S:".
  std::string s(34, '0');
  s[0] = paper <= 0 ? '3' : '0';
  s[1] = jammed ? '1' : '0';
  s[2] = coverOpen ? '1' : '0';
  s[4] = duplexUnit ? '8' : '9';
  s[5] = trayEngaged ? '9' : '8';
  s[16] = static_cast<char>('0' + pens.size());
  // Each pen fills eight characters from position 17: type, a zero and two level digits. A full
  // black pen gives 30890064, the colour one starts at 25, and the last position, 33, keeps its
  // zero.
  for (size_t i = 0; i < pens.size() && i < 2; ++i) {
    char field[48];
    snprintf(field, sizeof field, "%05d0%s", pens[i].type, LevelDigits(static_cast<int>(pens[i].level)).c_str());
    s.replace(17 + 8 * i, 8, field);
  }
  char vstatus[128];
  snprintf(vstatus, sizeof vstatus, "$CB0$,$RC0,,KP%03d,CP%03d%s%s", static_cast<int>(pens[0].level),
           static_cast<int>(pens[1].level), trayEngaged ? ",PH," : "", duplexUnit ? ",DP," : "");
  return "MFG:" + manufacturer + ";MDL:" + model + ";CMD:PCL3GUI,PJL;CLS:PRINTER;S:" + s + ";VSTATUS:" + vstatus + ";";
}

// --- events, settings, scenarios -----------------------------------------------------

bool PrinterModel::Set(const std::string &key, const std::string &value, std::string *message) {
  // Parsing is part of each condition below, so a bad value for a known key drops through to the
  // refusal at the end with nothing changed.
  long number = 0;
  bool flag = false;
  if (key == "paper" && ParseLong(value, &number) && number >= 0) {
    paper = number;
    // Held pages print once there is paper.
    while (pagesHeld > 0 && paper > 0 && online && !coverOpen && !jammed) {
      // With 3 pages held and 2 sheets loaded, two pages print and one stays held with the paper
      // at 0.
      --pagesHeld;
      --paper;
      ++sheetsUsed;
      ++pagesPrinted;
      Note("held page printed");
    }
  } else if ((key == "ink.black" || key == "ink.colour") && ParseLong(value, &number) && number >= 0 && number <= 100) {
    pens[key == "ink.black" ? 0 : 1].level = static_cast<double>(number);
  } else if (key == "cover" && ParseBool(value, &flag)) {
    coverOpen = flag;
  } else if (key == "jam" && ParseBool(value, &flag)) {
    jammed = flag;
  } else if (key == "online" && ParseBool(value, &flag)) {
    online = flag;
  } else if (key == "tray" && ParseBool(value, &flag)) {
    trayEngaged = flag;
  } else if (key == "duplex" && ParseBool(value, &flag)) {
    duplexUnit = flag;
  } else if (key == "model" && !value.empty() && value.find(';') == std::string::npos) {
    // A semicolon is refused because it would end the MDL field of the device id.
    model = value;
  } else {
    *message = "cannot set " + key + " to '" + value + "'";
    return false;
  }
  Note("set " + key + " = " + value);
  return true;
}

bool PrinterModel::Apply(const std::string &event, const std::string &argument, std::string *message) {
  if (event == "set") {
    // Only the first blank splits, so a value can hold blanks: "model Office 5" sets the model to
    // "Office 5".
    size_t blank = argument.find(' ');
    if (blank == std::string::npos) {
      *message = "set needs KEY VALUE";
      return false;
    }
    return Set(argument.substr(0, blank), Trim(argument.substr(blank + 1)), message);
  }
  if (event == "paper-out") return Set("paper", "0", message);
  if (event == "paper-in") return Set("paper", argument.empty() ? "100" : argument, message);
  if (event == "cover-open") return Set("cover", "1", message);
  if (event == "cover-close") return Set("cover", "0", message);
  if (event == "jam") return Set("jam", "1", message);
  if (event == "clear-jam") return Set("jam", "0", message);
  if (event == "offline") return Set("online", "0", message);
  if (event == "online") return Set("online", "1", message);
  if (event == "ink-low") return Set(argument == "colour" ? "ink.colour" : "ink.black", "9", message);
  *message = "unknown event " + event;
  return false;
}

bool PrinterModel::Event(const std::string &name, const std::string &argument, std::string *message) {
  return Apply(name, argument, message);
}

bool PrinterModel::LoadScenario(const std::string &text, std::string *message) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Triggers gather here and replace the old ones only after the last line passes, so a refused
  // scenario leaves the present one in place.
  std::vector<Trigger> loaded;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string kind, when, event;
    words >> kind >> when >> event;
    std::string argument;
    std::getline(words, argument);
    Trigger t;
    t.atPage = kind == "page";
    t.event = event;
    t.argument = Trim(argument);
    char *end = nullptr;
    double value = strtod(when.c_str(), &end);
    // Event names are not checked at this point; an unknown one shows up as a note when its
    // trigger fires. Text after the number, as in 3x, fails through *end.
    if ((kind != "page" && kind != "time") || event.empty() || when.empty() || *end || value < 0) {
      *message = "scenario line " + std::to_string(number) + ": expected 'page N EVENT' or 'time SECONDS EVENT'";
      return false;
    }
    // Times are kept in milliseconds, so 1.5 becomes 1500; a page number loses its fraction.
    t.when = static_cast<long>(t.atPage ? value : value * 1000);
    loaded.push_back(t);
  }
  triggers = loaded;
  return true;
}

void PrinterModel::RunTriggers(bool atPage, double value) {
  for (Trigger &t : triggers) {
    if (t.fired || t.atPage != atPage) continue;
    // A page trigger needs its exact page, while a time trigger fires at the first call at or
    // after its time, however late.
    if (atPage ? t.when != static_cast<long>(value) : t.when > static_cast<long>(value * 1000)) continue;
    // Marked before Apply, so a refused event is not tried again at later calls. Apply must not
    // change the triggers list, since t refers into it.
    t.fired = true;
    std::string message;
    Note("scenario: " + t.event + (t.argument.empty() ? "" : " " + t.argument));
    if (!Apply(t.event, t.argument, &message)) Note("scenario: " + message);
  }
}

// The argument is a point on the scenario's clock, not the step since the last call.
void PrinterModel::Tick(double seconds) { RunTriggers(false, seconds); }

// Gives the seconds until the next unfired time trigger, 0 if one is overdue and -1 if none is
// left. A trigger stored as 1500 with now at 1.2 gives 0.3.
double PrinterModel::NextTimeTrigger(double now) const {
  double next = -1;
  for (const Trigger &t : triggers) {
    if (t.fired || t.atPage) continue;
    double at = t.when / 1000.0 - now;
    if (at < 0) at = 0;
    if (next < 0 || at < next) next = at;
  }
  return next;
}

// --- saved state ------------------------------------------------------------------

std::string PrinterModel::Save() const {
  std::ostringstream out;
  out << "model=" << model << "\n"
      << "online=" << online << "\ncover=" << coverOpen << "\njam=" << jammed << "\ntray=" << trayEngaged
      << "\nduplex=" << duplexUnit << "\npaper=" << paper << "\npages=" << pagesPrinted << "\nheld=" << pagesHeld
      << "\njobs=" << jobsDone << "\nsheets=" << sheetsUsed << "\nbytes=" << dataBytes << "\nlastjob=" << lastJob << "\n";
  for (const Pen &pen : pens) out << "ink." << pen.name << "=" << std::fixed << std::setprecision(4) << pen.level << "\n";
  for (const Trigger &t : triggers)
    out << "trigger=" << (t.atPage ? "page" : "time") << "|" << t.when << "|" << t.event << "|" << t.argument << "|" << t.fired
        << "\n";
  for (const auto &[id, value] : objects) out << "object." << id << "=" << value << "\n";
  // Derived from the fields above, so Load ignores it.
  out << "deviceid=" << DeviceId() << "\n";
  return out.str();
}

void PrinterModel::Load(const std::string &text) {
  std::istringstream in(text);
  std::string line;
  // Triggers are appended below and would double without this. Other fields keep their value when
  // the text has no line for them.
  triggers.clear();
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    long n = atol(value.c_str());
    if (key == "model")
      model = value;
    else if (key == "online")
      online = n != 0;
    else if (key == "cover")
      coverOpen = n != 0;
    else if (key == "jam")
      jammed = n != 0;
    else if (key == "tray")
      trayEngaged = n != 0;
    else if (key == "duplex")
      duplexUnit = n != 0;
    else if (key == "paper")
      paper = n;
    else if (key == "pages")
      pagesPrinted = n;
    else if (key == "held")
      pagesHeld = n;
    else if (key == "jobs")
      jobsDone = n;
    else if (key == "sheets")
      sheetsUsed = n;
    else if (key == "bytes")
      dataBytes = strtoull(value.c_str(), nullptr, 10);
    else if (key == "lastjob")
      lastJob = value;
    else if (key == "ink.black")
      pens[0].level = atof(value.c_str());
    else if (key == "ink.colour")
      pens[1].level = atof(value.c_str());
    else if (key.compare(0, 7, "object.") == 0)
      objects[key.substr(7)] = value;
    else if (key == "trigger") {
      std::vector<std::string> parts;
      std::istringstream fields(value);
      std::string part;
      while (std::getline(fields, part, '|')) parts.push_back(part);
      // Save writes five fields, and an empty argument still counts: page|3|jam||0 has five parts.
      // The time goes back as stored, in milliseconds.
      if (parts.size() < 5) continue;
      Trigger t;
      t.atPage = parts[0] == "page";
      t.when = atol(parts[1].c_str());
      t.event = parts[2];
      t.argument = parts[3];
      t.fired = parts[4] == "1";
      triggers.push_back(t);
    }
  }
}

// Shows levels with two decimals where DeviceId cuts them: 99.95 here is KP099 there.
std::string PrinterModel::Describe() const {
  std::ostringstream out;
  out << "model: " << model << "\nstate: " << (online ? "online" : "offline") << (paper <= 0 ? ", out of paper" : "")
      << (coverOpen ? ", cover open" : "") << (jammed ? ", paper jam" : "") << "\npaper: " << paper
      << " sheets\npages printed: " << pagesPrinted << " (held " << pagesHeld << "), jobs " << jobsDone << ", sheets used "
      << sheetsUsed << ", " << dataBytes << " bytes received\nink: black " << std::fixed << std::setprecision(2) << pens[0].level
      << "%, colour " << pens[1].level << "%\nlast job: " << (lastJob.empty() ? "-" : lastJob)
      << "\ncurrent job: " << (currentJob.empty() ? "-" : currentJob) << "\ndevice id: " << DeviceId() << "\n";
  return out.str();
}

}  // namespace printer_sim
