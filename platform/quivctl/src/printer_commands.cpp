// quivctl printer add and printer list: installs printers into the machine
// of QUIV_ROOT through its spooler, and lists them.

#include <windows.h>
#include <winspool.h>

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "job_commands.h"
#include "printer_ui_commands.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/paths.h"
#include "model_data.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

namespace quivctl {
namespace {

int RunPrinter(const Arguments &args);

const Command kPrinter = {"printer",
                          "  quivctl printer add --name N --driver D --datafile F --port P [--file F]...\n"
                          "                      (F: a Windows path or a host path; files are copied into the driver folder)\n"
                          "  quivctl printer list\n"
                          "  quivctl printer devmode NAME   (the printer's DEVMODE and page geometry, from its driver)\n"
                          "  quivctl printer caps NAME      (the printer's device capabilities, from its driver)\n"
                          "  quivctl printer jobs NAME      (the printer's queue)\n"
                          "  quivctl printer job NAME ID pause|resume|cancel|delete|restart\n"
                          "  quivctl printer print NAME FILE   (a RAW job of the file's bytes)\n"
                          "  quivctl printer pause|resume NAME (a paused printer holds its jobs)\n"
                          "  quivctl printer port-output PORT  (the file that holds what LPTn: or COMn: received)\n",
                          RunPrinter};
CommandRegistration g_printer(kPrinter);

// A Windows path as given, or the Z: name of a host path.
std::u16string WindowsFile(const std::string &path) {
  if (path.size() >= 2 && path[1] == ':') return quiv::Utf16FromUtf8(path);
  char *full = realpath(path.c_str(), nullptr);
  std::string host = full ? full : path;
  free(full);
  return quiv::WindowsPathFromHost(host);
}

std::string Error(DWORD code) { return "error " + std::to_string(code); }

// Makes sure a port exists, as a local port when it is new.
void EnsurePort(const std::u16string &port) {
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count))
    for (DWORD i = 0; i < count; ++i)
      if (quiv::EqualsNoCase(reinterpret_cast<PORT_INFO_1W *>(buffer.data())[i].pName, port)) return;
  quiv::spool::AddLocalPort(port);
}

int RunAdd(const Arguments &args) {
  std::string name, driver, dataFile, port;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (i + 1 >= args.size()) return UsageError(kPrinter, arg + " needs a value");
    const std::string &value = args[++i];
    if (arg == "--name")
      name = value;
    else if (arg == "--driver")
      driver = value;
    else if (arg == "--datafile")
      dataFile = value;
    else if (arg == "--port")
      port = value;
    else if (arg == "--file")
      files.push_back(value);
    else
      return UsageError(kPrinter, "unknown option " + arg);
  }
  if (name.empty() || driver.empty() || dataFile.empty() || port.empty())
    return UsageError(kPrinter, "--name, --driver, --datafile and --port are required");

  // Setting up a machine is an administrator's job.
  setenv("QUIV_ADMIN", "1", 1);
  quiv::ReloadMachine();

  std::u16string wName = quiv::Utf16FromUtf8(name), wDriver = quiv::Utf16FromUtf8(driver), wPort = quiv::Utf16FromUtf8(port);
  std::u16string wData = WindowsFile(dataFile);
  // A printer whose data file does not open would add fine and then report
  // no papers and nonsense extents: refuse it here.
  {
    CDatFile dat;
    HRESULT hr = dat.Open(wData.c_str(), FALSE, 0);
    if (hr != S_OK) {
      fprintf(stderr, "quivctl printer add: %s does not open as model data (0x%08X)\n", dataFile.c_str(),
              static_cast<unsigned>(hr));
      return 1;
    }
  }
  std::u16string dependents;
  for (const std::string &f : files) dependents += WindowsFile(f) + u'\0';
  dependents += u'\0';
  DRIVER_INFO_3W info = {};
  info.pName = wDriver.data();
  info.pDriverPath = const_cast<LPWSTR>(u"drawrec.dll");
  info.pDataFile = wData.data();
  info.pConfigFile = const_cast<LPWSTR>(u"proppages.dll");
  info.pDependentFiles = files.empty() ? nullptr : dependents.data();
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES)) {
    fprintf(stderr, "quivctl printer add: driver %s: %s\n", driver.c_str(), Error(GetLastError()).c_str());
    return 1;
  }
  EnsurePort(wPort);
  PRINTER_INFO_2W printer = {};
  printer.pPrinterName = wName.data();
  printer.pDriverName = wDriver.data();
  printer.pPortName = wPort.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  if (!h) {
    fprintf(stderr, "quivctl printer add: printer %s: %s\n", name.c_str(), Error(GetLastError()).c_str());
    return 1;
  }
  ClosePrinter(h);
  printf("printer \"%s\" (driver \"%s\") on %s\n", name.c_str(), driver.c_str(), port.c_str());
  return 0;
}

int RunList() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed, &count)) {
    fprintf(stderr, "quivctl printer list: %s\n", Error(GetLastError()).c_str());
    return 1;
  }
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2W &p = reinterpret_cast<PRINTER_INFO_2W *>(buffer.data())[i];
    std::string dataFile = "?";
    HANDLE h = nullptr;
    if (OpenPrinterW(p.pPrinterName, &h, nullptr)) {
      DWORD size = 0;
      GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &size);
      std::vector<BYTE> driver(size);
      if (size && GetPrinterDriverW(h, nullptr, 2, driver.data(), size, &size))
        dataFile = quiv::Utf8FromUtf16(reinterpret_cast<DRIVER_INFO_2W *>(driver.data())->pDataFile);
      ClosePrinter(h);
    }
    printf("%s\tdriver=%s\tport=%s\tdatafile=%s\n", quiv::Utf8FromUtf16(p.pPrinterName).c_str(),
           quiv::Utf8FromUtf16(p.pDriverName).c_str(), quiv::Utf8FromUtf16(p.pPortName).c_str(), dataFile.c_str());
  }
  return 0;
}

int RunPrinter(const Arguments &args) {
  if (args.empty()) return UsageError(kPrinter, "add, list, devmode, caps, jobs, job, print, pause, resume or port-output");
  if (args[0] == "add") return RunAdd(Arguments(args.begin() + 1, args.end()));
  if (args[0] == "list") {
    if (args.size() != 1) return UsageError(kPrinter, "list takes no arguments");
    return RunList();
  }
  if (args[0] == "devmode") return RunPrinterDevMode(Arguments(args.begin() + 1, args.end()));
  if (args[0] == "caps") return RunPrinterCaps(Arguments(args.begin() + 1, args.end()));
  const Arguments rest(args.begin() + 1, args.end());
  if (args[0] == "jobs") return RunPrinterJobs(rest);
  if (args[0] == "job") return RunPrinterJob(rest);
  if (args[0] == "print") return RunPrinterPrint(rest);
  if (args[0] == "port-output") return RunPortOutput(rest);
  if (args[0] == "pause" || args[0] == "resume") return RunPrinterControl(args[0], rest);
  return UsageError(kPrinter, "unknown printer command " + args[0]);
}

}  // namespace
}  // namespace quivctl
