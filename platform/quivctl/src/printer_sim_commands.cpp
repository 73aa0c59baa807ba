// quivctl printer-sim: the simulated printers of the machine, one per port,
// each a host program (quivprintersim) that the port's link reaches.

#include <windows.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands.h"
#include "quiv/kernel/device_handlers.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/open_markers.h"
#include "quiv/kernel/port_link.h"
#include "quiv/kernel/unicode.h"

namespace quivctl {
namespace {

int RunPrinterSim(const Arguments &args);

const Command kPrinterSim = {
    "printer-sim",
    "  quivctl printer-sim attach PORT [--scenario FILE] [--linger SECONDS]   (LPTn or USB/MODEL/SERIAL)\n"
    "  quivctl printer-sim start PORT [--scenario FILE] [--linger SECONDS]\n"
    "  quivctl printer-sim stop|status|log PORT\n"
    "  quivctl printer-sim set PORT KEY VALUE     (paper, ink.black, ink.colour, cover, jam, online, tray, duplex)\n"
    "  quivctl printer-sim event PORT NAME [ARG]  (paper-out, paper-in, cover-open, cover-close, jam, clear-jam,\n"
    "                                               ink-low black|colour, offline, online)\n",
    RunPrinterSim};
CommandRegistration g_printerSim(kPrinterSim);

const char kUsbPrinterClass[] = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{455800EC-32D1-4717-94C0-776FD99A473E}\\";

std::string SimulatorProgram() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "quivprintersim";
  self[n] = '\0';
  return (std::filesystem::path(self).parent_path() / "quivprintersim").string();
}

// Sends a request; prints the answer's text after its "ok"/"error" line.
int Request(const std::string &port, const std::string &request) {
  std::string answer;
  DWORD error = quiv::PortLinkControl(quiv::Utf16FromUtf8(port), request, &answer);
  if (error != ERROR_SUCCESS) {
    fprintf(stderr, "quivctl printer-sim: no printer answers on %s\n", port.c_str());
    return 1;
  }
  size_t line = answer.find('\n');
  std::string head = answer.substr(0, line), body = line == std::string::npos ? "" : answer.substr(line + 1);
  fputs(body.c_str(), head == "ok" ? stdout : stderr);
  return head == "ok" ? 0 : 1;
}

bool Answers(const std::string &port) {
  std::string answer;
  return quiv::PortLinkControl(quiv::Utf16FromUtf8(port), "deviceid", &answer) == ERROR_SUCCESS;
}

int Start(const std::string &port, const std::string &scenario, const std::string &linger) {
  if (Answers(port)) {
    printf("a printer is attached to %s and running\n", port.c_str());
    return 0;
  }
  std::string program = SimulatorProgram();
  std::string root = quiv::CurrentMachine().root;
  pid_t child = fork();
  if (child < 0) {
    perror("quivctl printer-sim: fork");
    return 1;
  }
  if (child == 0) {
    // The printer outlives this command: a session of its own, no terminal.
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    if (fork() != 0) _exit(0);
    std::vector<std::string> words = {program, "--root", root, "--port", port};
    if (!scenario.empty()) words.insert(words.end(), {"--scenario", scenario});
    if (!linger.empty()) words.insert(words.end(), {"--linger", linger});
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  for (int i = 0; i < 100; ++i) {
    if (Answers(port)) {
      printf("simulated printer on %s started\n", port.c_str());
      return 0;
    }
    usleep(50000);
  }
  fprintf(stderr, "quivctl printer-sim: the printer on %s did not start (see %s)\n", port.c_str(),
          quiv::RunPath("printer-sim").c_str());
  return 1;
}

// A USB printer plugged in: its interface under the USB printer class, as
// the port monitor and the drivers find it. On Windows 98 and Me its device
// node appears under Enum\USB too, and the configuration manager starts the
// WDM drivers of the devices whose drivers are installed.
bool PlugInUsb(const std::string &port) {
  size_t first = port.find('/'), second = first == std::string::npos ? first : port.find('/', first + 1);
  if (second == std::string::npos) return false;
  std::string product = port.substr(first + 1, second - first - 1), serial = port.substr(second + 1);
  if (product.empty() || serial.empty()) return false;
  std::u16string key = quiv::Utf16FromUtf8(kUsbPrinterClass + product + "#" + serial);
  HKEY k;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  std::u16string p = quiv::Utf16FromUtf8(product), s = quiv::Utf16FromUtf8(serial);
  RegSetValueExW(k, u"Product", 0, REG_SZ, reinterpret_cast<const BYTE *>(p.c_str()), static_cast<DWORD>((p.size() + 1) * 2));
  RegSetValueExW(k, u"SerialNumber", 0, REG_SZ, reinterpret_cast<const BYTE *>(s.c_str()),
                 static_cast<DWORD>((s.size() + 1) * 2));
  DWORD enabled = 1;
  RegSetValueExW(k, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&enabled), sizeof enabled);
  std::u16string instance = u"USB\\" + p + u"\\" + s;
  RegSetValueExW(k, u"DeviceInstance", 0, REG_SZ, reinterpret_cast<const BYTE *>(instance.c_str()),
                 static_cast<DWORD>((instance.size() + 1) * 2));
  RegCloseKey(k);
  if (quiv::CurrentMachine().IsNt()) return true;
  HKEY node;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"Enum\\" + instance).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &node,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegSetValueExW(node, u"DeviceDesc", 0, REG_SZ, reinterpret_cast<const BYTE *>(p.c_str()),
                 static_cast<DWORD>((p.size() + 1) * 2));
  RegCloseKey(node);
  std::u16string failed = quiv::StartDeviceDrivers();
  if (!failed.empty())
    fprintf(stderr, "quivctl printer-sim: drivers that did not load: %s\n", quiv::Utf8FromUtf16(failed).c_str());
  return true;
}

int RunPrinterSim(const Arguments &args) {
  if (args.size() < 2) return UsageError(kPrinterSim, "a subcommand and a PORT are needed");
  const std::string &sub = args[0], &port = args[1];
  if (quiv::PortLinkName(quiv::Utf16FromUtf8(port)).empty()) return UsageError(kPrinterSim, "'" + port + "' names no port");
  if (sub == "attach" || sub == "start") {
    std::string scenario, linger;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--scenario" && i + 1 < args.size()) {
        scenario = std::filesystem::absolute(args[++i]).string();
      } else if (args[i] == "--linger" && i + 1 < args.size()) {
        linger = args[++i];
      } else {
        return UsageError(kPrinterSim, "unknown option " + args[i]);
      }
    }
    if (sub == "attach" && port.compare(0, 4, "USB/") == 0 && !PlugInUsb(port))
      return UsageError(kPrinterSim, "a USB port is USB/MODEL/SERIAL");
    return Start(port, scenario, linger);
  }
  if (sub == "stop" || sub == "status" || sub == "log") {
    if (args.size() != 2) return UsageError(kPrinterSim, sub + " takes only the PORT");
    if (sub == "status" && !Answers(port)) {
      // A printer that is off still has its state.
      std::string name = quiv::PortLinkName(quiv::Utf16FromUtf8(port));
      std::ifstream in(quiv::RunPath("printer-sim/" + name + ".state"));
      if (!in) {
        fprintf(stderr, "quivctl printer-sim: no printer was attached to %s\n", port.c_str());
        return 1;
      }
      std::stringstream text;
      text << in.rdbuf();
      printf("not running; last state:\n%s", text.str().c_str());
      return 0;
    }
    return Request(port, sub);
  }
  if (sub == "set") {
    if (args.size() != 4) return UsageError(kPrinterSim, "set takes PORT KEY VALUE");
    return Request(port, "set " + args[2] + " " + args[3]);
  }
  if (sub == "event") {
    if (args.size() < 3 || args.size() > 4) return UsageError(kPrinterSim, "event takes PORT NAME [ARG]");
    return Request(port, "event " + args[2] + (args.size() == 4 ? " " + args[3] : ""));
  }
  return UsageError(kPrinterSim, "unknown subcommand " + sub);
}

}  // namespace
}  // namespace quivctl
