// The simulated inkjet printer's state and what it makes of the bytes it
// is sent: PJL (UEL, JOB/EOJ, ENTER LANGUAGE, SET, INFO), PCL pages with
// their raster data (ink used per page, a sheet of paper each), and the
// management requests embedded in a job (ESC &b...W "PML "). It knows
// nothing of sockets or files: the program around it feeds it bytes and
// events and saves its state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace printer_sim {

struct Pen {
  std::string name;      // "black", "colour"
  double level = 100.0;  // percent
  int type = 0;          // the five-digit pen type of the status field
};

struct Trigger {
  // One line of a scenario: at a page count, or after some seconds.
  bool atPage = true;
  long when = 0;
  std::string event, argument;
  bool fired = false;
};

class PrinterModel {
 public:
  PrinterModel();

  // Print data, in any pieces.
  void Feed(const uint8_t *data, size_t size);
  // What the printer sends back (PJL INFO answers), taken by reads.
  std::string TakeReply(size_t most);
  // The status lines of the port: 0x80 not busy, 0x20 paper out, 0x10
  // selected, 0x08 no error.
  uint8_t StatusByte() const;
  // IEEE 1284 device ID text (without its length field).
  std::string DeviceId() const;

  // "set KEY VALUE": paper, ink.black, ink.colour, cover, jam, online,
  // tray, duplex, model. False with a message for an unknown key or value.
  bool Set(const std::string &key, const std::string &value, std::string *message);
  // "event NAME": paper-out, paper-in, cover-open, cover-close, jam,
  // clear-jam, ink-low, offline, online.
  bool Event(const std::string &name, const std::string &argument, std::string *message);
  // Scenario lines: "page N EVENT [ARG]" / "time SECONDS EVENT [ARG]" /
  // "page N set KEY VALUE"; '#' starts a comment.
  bool LoadScenario(const std::string &text, std::string *message);
  // Time-triggered scenario lines whose time has come (seconds since start).
  void Tick(double seconds);
  // Seconds to the next time trigger, or -1.
  double NextTimeTrigger(double now) const;

  // Saved and restored state (text, KEY=VALUE lines).
  std::string Save() const;
  void Load(const std::string &text);
  // Status for "quivctl printer-sim status".
  std::string Describe() const;

  std::function<void(const std::string &)> log;  // one line per event

  // State.
  std::string model = "Tintline 460";
  std::string manufacturer = "Tolvane";
  bool online = true, coverOpen = false, jammed = false, trayEngaged = false, duplexUnit = true;
  long paper = 100;  // sheets in the tray
  long pagesPrinted = 0, pagesHeld = 0, jobsDone = 0, sheetsUsed = 0;
  std::vector<Pen> pens;
  std::string currentJob, lastJob, language;
  std::map<std::string, std::string> pjlSettings;
  std::map<std::string, std::string> objects;  // management objects set by jobs (dotted id -> value)
  std::vector<Trigger> triggers;
  uint64_t dataBytes = 0;

 private:
  void Note(const std::string &line);
  void PageDone();
  void RunTriggers(bool atPage, double value);
  void PjlLine(const std::string &line);
  void ManagementRequest(const std::string &request);
  bool Apply(const std::string &event, const std::string &argument, std::string *message);

  // Parser state.
  enum class Mode { Pjl, Pcl } mode_ = Mode::Pjl;
  std::string pending_;  // bytes not yet understood
  uint64_t rasterBytesOnPage_ = 0;
  std::string reply_;
  long skipZeros_ = 0;
};

// Two hexadecimal digits, each 0 to 9, for an ink level (the largest such
// value not above it): 100 is "64", 45 is "29".
std::string LevelDigits(int level);

}  // namespace printer_sim
