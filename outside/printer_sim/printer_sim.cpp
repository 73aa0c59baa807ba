// quivprintersim: one simulated printer of a machine root, a program of the
// host. It listens on the port's socket run/ports/<PORT>.sock, where the
// machine's port link (the port drivers, the spooler's local port) and
// quivctl reach it, keeps its state in run/printer-sim/<PORT>.state and its
// log in run/printer-sim/<PORT>.log. It sleeps in poll() until a client,
// a scenario time or its check of the root is due, and ends when stopped,
// when its root goes, or when no process of the root has been alive for a
// while (--linger seconds, 60 by default).
//
//   quivprintersim --root ROOT --port PORT [--scenario FILE] [--linger S]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "printer_model.h"
#include "quiv/kernel/machine_processes.h"

namespace {

using printer_sim::PrinterModel;

// A single-threaded loop turns framed requests from socket clients into calls on one PrinterModel.
// Run restores the model, takes the port with Listen, then in each round polls, ticks the scenario
// clock, accepts and serves clients, and saves if something marked the state dirty. Serve cuts the
// byte stream into frames, Control handles the text requests among them, and Answer sends replies
// with the same five-byte header. Nothing is locked, so a slow step in one handler holds up every
// client.
struct Options {
  std::string root, port, scenario;
  double linger = 60;
};

// The trailing colon goes before the replacement, so "lpt1:" gives "LPT1" and not "LPT1_". The
// result is used as a file name, hence the replaced slashes, blanks and control characters.
std::string PortName(const std::string &port) {
  std::string name;
  for (char c : port) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (!name.empty() && name.back() == ':') name.pop_back();
  for (char &c : name)
    if (c == '/' || c == '\\' || c == ' ' || c == ':' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return name;
}

// Monotonic seconds: setting the system's clock does not move triggers or the linger time.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Readers of the path see the old text or the new one, since rename swaps the name in one step.
void WriteFileAtomic(const std::string &path, const std::string &text) {
  std::string temp = path + ".tmp";
  {
    // The block around the stream closes it, and so flushes it, before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
  }
  rename(temp.c_str(), path.c_str());
}

// Bytes stay in the buffer until they make a complete frame, so a frame may arrive over several
// reads.
struct Client {
  int fd;
  std::string in;
};

class Simulator {
 public:
  explicit Simulator(const Options &options) : options_(options) {
    name_ = PortName(options.port);
    simFolder_ = options.root + "/run/printer-sim";
    portsFolder_ = options.root + "/run/ports";
    std::filesystem::create_directories(simFolder_);
    std::filesystem::create_directories(portsFolder_);
    statePath_ = simFolder_ + "/" + name_ + ".state";
    logPath_ = simFolder_ + "/" + name_ + ".log";
    // The callback holds this object's address, so a Simulator must not be copied or moved once
    // built.
    model_.log = [this](const std::string &line) { Log(line); };
  }

  int Run() {
    if (std::filesystem::exists(statePath_)) model_.Load(ReadFile(statePath_));
    if (!options_.scenario.empty()) {
      std::string message;
      if (!model_.LoadScenario(ReadFile(options_.scenario), &message)) {
        fprintf(stderr, "quivprintersim: %s\n", message.c_str());
        return 2;
      }
    }
    // Listen comes before the pid and state files are written, so a second simulator refused here
    // leaves those of the running one alone.
    if (!Listen()) return 1;
    WriteFileAtomic(simFolder_ + "/" + name_ + ".pid", std::to_string(getpid()) + "\n");
    Log("started on " + options_.port);
    Save();
    // Scenario seconds count from this start, not from an earlier run.
    started_ = Now();
    lastAlive_ = started_;
    double nextCheck = started_ + 2;
    while (!stop_) {
      std::vector<pollfd> fds;
      fds.push_back({listen_, POLLIN, 0});
      // Entry i + 1 belongs to clients_[i], the listener being entry 0. The serving loop below
      // relies on it.
      for (const Client &c : clients_) fds.push_back({c.fd, POLLIN, 0});
      double now = Now();
      double wait = nextCheck - now;
      double trigger = model_.NextTimeTrigger(now - started_);
      if (trigger >= 0 && trigger < wait) wait = trigger;
      // The cast drops the fraction and the added millisecond makes up for it: 1.2345 s becomes
      // 1235 ms. Without it a wait under 1 ms would become 0 and the loop would spin.
      int timeout = wait <= 0 ? 0 : static_cast<int>(wait * 1000) + 1;
      int ready = poll(fds.data(), fds.size(), timeout);
      // An interrupted poll goes on with the round, but its revents are not looked at.
      if (ready < 0 && errno != EINTR) break;
      now = Now();
      model_.Tick(now - started_);
      if (ready > 0) {
        // A new client is appended to clients_ and not to fds, so the indexes below still match;
        // its data waits for the next round.
        if (fds[0].revents & POLLIN) Accept();
        // Backwards, because Serve may erase its client, which shifts just the ones already
        // visited.
        for (size_t i = fds.size() - 1; i >= 1; --i)
          if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Serve(i - 1);
      }
      if (dirty_) Save();
      if (now >= nextCheck) {
        nextCheck = now + 2;
        if (!std::filesystem::exists(options_.root + "/run")) break;
        // An open connection counts as life, even with no process of the root found.
        if (!clients_.empty() || !quiv::MachineProcesses(options_.root, 1).empty()) lastAlive_ = now;
        if (now - lastAlive_ > options_.linger) {
          Log("no process of the machine is left: the printer goes off");
          break;
        }
      }
    }
    // Saved whatever dirty_ says, since Tick can change the model without setting it.
    Save();
    Log("stopped");
    for (const Client &c : clients_) close(c.fd);
    close(listen_);
    unlink((portsFolder_ + "/" + name_ + ".sock").c_str());
    unlink((simFolder_ + "/" + name_ + ".pid").c_str());
    return 0;
  }

 private:
  bool Listen() {
    // Bound through the folder's descriptor: a deep root would pass the
    // socket path's length limit.
    int dir = open(portsFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The kernel resolves the name through dir, which must therefore stay open until bind is done.
    snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s.sock", dir, name_.c_str());
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Another simulator answering there owns the port; a socket left by
    // one that died is taken over.
    if (connect(listen_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
      fprintf(stderr, "quivprintersim: a printer is attached to %s already\n", options_.port.c_str());
      close(dir);
      return false;
    }
    close(listen_);
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind refuses an existing name even when nobody listens on it. Removing it before the probe
    // above would take the name from a live printer.
    unlink((portsFolder_ + "/" + name_ + ".sock").c_str());
    bool ok = bind(listen_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(listen_, 16) == 0;
    close(dir);
    if (!ok) fprintf(stderr, "quivprintersim: cannot listen on %s: %s\n", address.sun_path, strerror(errno));
    return ok;
  }

  void Accept() {
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) clients_.push_back({fd, std::string()});
  }

  // Does one recv, then handles each complete frame in the buffer. After an erase the reference c
  // is no longer valid, so both erasing paths return at once.
  void Serve(size_t index) {
    Client &c = clients_[index];
    char buffer[65536];
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      close(c.fd);
      clients_.erase(clients_.begin() + static_cast<long>(index));
      return;
    }
    c.in.append(buffer, static_cast<size_t>(n));
    while (c.in.size() >= 5) {
      unsigned char kind = static_cast<unsigned char>(c.in[0]);
      // Little-endian: the bytes 10 27 00 00 (hex) give 10000. The top byte is widened first, as
      // shifting it as an int could reach the sign bit.
      uint32_t length = static_cast<unsigned char>(c.in[1]) | static_cast<unsigned char>(c.in[2]) << 8 |
                        static_cast<unsigned char>(c.in[3]) << 16 |
                        static_cast<uint32_t>(static_cast<unsigned char>(c.in[4])) << 24;
      // In an 'R' frame the length is the most bytes wanted back, not a payload, so it must not be
      // waited for.
      size_t payload = (kind == 'W' || kind == 'C') ? length : 0;
      if (c.in.size() < 5 + payload) break;
      std::string data = c.in.substr(5, payload);
      c.in.erase(0, 5 + payload);
      if (kind == 'W') {
        model_.Feed(reinterpret_cast<const uint8_t *>(data.data()), data.size());
        dirty_ = true;
      } else if (kind == 'R') {
        // Sent even when there is no reply text, as a header with length 0, so the reader is not
        // left waiting.
        Answer(c.fd, 'R', model_.TakeReply(length));
      } else if (kind == 'S') {
        Answer(c.fd, 'S', std::string(1, static_cast<char>(model_.StatusByte())));
      } else if (kind == 'C') {
        Answer(c.fd, 'C', Control(data));
      } else {
        // With an unknown kind the start of the next frame cannot be told, so the client is
        // dropped.
        close(c.fd);
        clients_.erase(clients_.begin() + static_cast<long>(index));
        return;
      }
    }
  }

  static void Answer(int fd, char kind, const std::string &text) {
    uint32_t n = static_cast<uint32_t>(text.size());
    unsigned char head[5] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    std::string out(reinterpret_cast<char *>(head), 5);
    out += text;
    size_t sent = 0;
    while (sent < out.size()) {
      // send may take part of the data, hence the loop. A client that has gone gives an error
      // here, not a signal.
      ssize_t k = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return;
      sent += static_cast<size_t>(k);
    }
  }

  // quivctl's requests: status, deviceid, log, set KEY VALUE, event NAME
  // [ARG], stop. The answer begins with "ok" or "error".
  std::string Control(const std::string &request) {
    std::istringstream words(request);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words, rest);
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::string message;
    if (verb == "status") return "ok\n" + model_.Describe();
    if (verb == "deviceid") return "ok\n" + model_.DeviceId() + "\n";
    if (verb == "log") return "ok\n" + ReadFile(logPath_);
    if (verb == "stop") {
      // Run sees this after the current round, so the answer is sent first.
      stop_ = true;
      return "ok\nstopping\n";
    }
    if (verb == "set" || verb == "event") {
      size_t blank = rest.find(' ');
      // Just the first blank splits: "model Tintline 460" gives the key "model" and the value
      // "Tintline 460". Without a blank the whole rest is the key.
      std::string key = rest.substr(0, blank), value = blank == std::string::npos ? "" : rest.substr(blank + 1);
      bool ok = verb == "set" ? model_.Set(key, value, &message) : model_.Event(key, value, &message);
      dirty_ = true;
      return ok ? "ok\n" + model_.DeviceId() + "\n" : "error\n" + message + "\n";
    }
    return "error\nunknown request '" + verb + "'\n";
  }

  void Save() {
    WriteFileAtomic(statePath_, model_.Save());
    dirty_ = false;
  }

  // The file is opened and closed for each line, so the "log" request reads complete lines.
  void Log(const std::string &line) {
    time_t t = time(nullptr);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%H:%M:%S", localtime(&t));
    std::ofstream out(logPath_, std::ios::app);
    out << stamp << " " << line << "\n";
  }

  Options options_;
  std::string name_, simFolder_, portsFolder_, statePath_, logPath_;
  PrinterModel model_;
  int listen_ = -1;
  std::vector<Client> clients_;
  bool stop_ = false, dirty_ = false;
  double started_ = 0, lastAlive_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Steps i past the value it takes; an option at the end of the line gets an empty string.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--root")
      options.root = value();
    else if (arg == "--port")
      options.port = value();
    else if (arg == "--scenario")
      options.scenario = value();
    else if (arg == "--linger")
      options.linger = atof(value().c_str());
    else {
      fprintf(stderr, "usage: quivprintersim --root ROOT --port PORT [--scenario FILE] [--linger SECONDS]\n");
      return 2;
    }
  }
  // The converted name is tested, since a port of ":" alone leaves nothing to name the files with.
  if (options.root.empty() || PortName(options.port).empty()) {
    fprintf(stderr, "usage: quivprintersim --root ROOT --port PORT [--scenario FILE] [--linger SECONDS]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  return Simulator(options).Run();
}
