// quivctl's job commands, through the spooler of the machine of QUIV_ROOT.

#include "job_commands.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quiv/spool/port_session.h"
#include "quiv/kernel/unicode.h"

namespace quivctl {
namespace {

std::string StatusWords(DWORD status) {
  static const struct {
    DWORD bit;
    const char *word;
  } kWords[] = {{JOB_STATUS_PAUSED, "paused"},      {JOB_STATUS_ERROR, "error"},       {JOB_STATUS_DELETING, "deleting"},
                {JOB_STATUS_SPOOLING, "spooling"},  {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_OFFLINE, "offline"},
                {JOB_STATUS_PAPEROUT, "paper out"}, {JOB_STATUS_PRINTED, "printed"},   {JOB_STATUS_RESTART, "restart"}};
  std::string out;
  for (const auto &w : kWords)
    if (status & w.bit) out += (out.empty() ? "" : ",") + std::string(w.word);
  return out.empty() ? "waiting" : out;
}

std::string Text(LPCWSTR text) { return text ? quiv::Utf8FromUtf16(text) : std::string(); }

// Opens a printer by name; prints the error.
HANDLE OpenByName(const char *command, const std::string &name, ACCESS_MASK access) {
  std::u16string wide = quiv::Utf16FromUtf8(name);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
  HANDLE h = nullptr;
  if (!OpenPrinterW(wide.c_str(), &h, access ? &defaults : nullptr)) {
    fprintf(stderr, "quivctl printer %s: cannot open printer \"%s\": error %lu\n", command, name.c_str(),
            static_cast<unsigned long>(GetLastError()));
    return nullptr;
  }
  return h;
}

}  // namespace

int RunPrinterJobs(const Arguments &args) {
  if (args.size() != 1) {
    fprintf(stderr, "usage: quivctl printer jobs NAME\n");
    return 2;
  }
  HANDLE h = OpenByName("jobs", args[0], 0);
  if (!h) return 1;
  DWORD needed = 0, count = 0;
  EnumJobsW(h, 0, 0xFFFFFFFF, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 1);
  if (!EnumJobsW(h, 0, 0xFFFFFFFF, 2, buffer.data(), needed, &needed, &count)) {
    fprintf(stderr, "quivctl printer jobs: error %lu\n", static_cast<unsigned long>(GetLastError()));
    ClosePrinter(h);
    return 1;
  }
  printf("%u job(s) on %s\n", static_cast<unsigned>(count), args[0].c_str());
  for (DWORD i = 0; i < count; ++i) {
    const JOB_INFO_2W &j = reinterpret_cast<JOB_INFO_2W *>(buffer.data())[i];
    printf("job %u\t%s\t%u bytes\t%u page(s)\tpriority %u\t\"%s\"\t%s\n", static_cast<unsigned>(j.JobId),
           StatusWords(j.Status).c_str(), static_cast<unsigned>(j.Size), static_cast<unsigned>(j.TotalPages),
           static_cast<unsigned>(j.Priority), Text(j.pDocument).c_str(), Text(j.pUserName).c_str());
  }
  ClosePrinter(h);
  return 0;
}

int RunPrinterJob(const Arguments &args) {
  static const struct {
    const char *word;
    DWORD command;
  } kCommands[] = {{"pause", JOB_CONTROL_PAUSE},
                   {"resume", JOB_CONTROL_RESUME},
                   {"cancel", JOB_CONTROL_CANCEL},
                   {"delete", JOB_CONTROL_DELETE},
                   {"restart", JOB_CONTROL_RESTART}};
  DWORD command = 0;
  if (args.size() == 3)
    for (const auto &c : kCommands)
      if (args[2] == c.word) command = c.command;
  char *end = nullptr;
  unsigned long id = args.size() == 3 ? strtoul(args[1].c_str(), &end, 10) : 0;
  if (!command || !id || *end) {
    fprintf(stderr, "usage: quivctl printer job NAME ID pause|resume|cancel|delete|restart\n");
    return 2;
  }
  HANDLE h = OpenByName("job", args[0], PRINTER_ALL_ACCESS);
  if (!h) return 1;
  BOOL ok = SetJobW(h, static_cast<DWORD>(id), 0, nullptr, command);
  DWORD error = GetLastError();
  ClosePrinter(h);
  if (!ok) {
    fprintf(stderr, "quivctl printer job: %s of job %lu failed: error %lu\n", args[2].c_str(), id,
            static_cast<unsigned long>(error));
    return 1;
  }
  printf("job %lu: %s\n", id, args[2].c_str());
  return 0;
}

int RunPrinterPrint(const Arguments &args) {
  if (args.size() != 2) {
    fprintf(stderr, "usage: quivctl printer print NAME FILE\n");
    return 2;
  }
  FILE *in = fopen(args[1].c_str(), "rb");
  if (!in) {
    fprintf(stderr, "quivctl printer print: cannot read %s\n", args[1].c_str());
    return 1;
  }
  HANDLE h = OpenByName("print", args[0], 0);
  if (!h) {
    fclose(in);
    return 1;
  }
  std::u16string document = quiv::Utf16FromUtf8(args[1].substr(args[1].find_last_of('/') + 1));
  DOC_INFO_1W info = {document.data(), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  int result = 0;
  unsigned long long total = 0;
  if (!id) {
    fprintf(stderr, "quivctl printer print: StartDocPrinter failed: error %lu\n", static_cast<unsigned long>(GetLastError()));
    result = 1;
  } else {
    std::vector<char> buffer(64 * 1024);
    size_t n;
    while (result == 0 && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0) {
      DWORD written = 0;
      if (!WritePrinter(h, buffer.data(), static_cast<DWORD>(n), &written) || written != n) {
        fprintf(stderr, "quivctl printer print: WritePrinter failed: error %lu\n", static_cast<unsigned long>(GetLastError()));
        result = 1;
      }
      total += written;
    }
    if (result == 0 && !EndDocPrinter(h)) {
      fprintf(stderr, "quivctl printer print: EndDocPrinter failed: error %lu\n", static_cast<unsigned long>(GetLastError()));
      result = 1;
    } else if (result != 0) {
      AbortPrinter(h);
    }
  }
  ClosePrinter(h);
  fclose(in);
  if (result == 0) printf("job %u: %llu bytes of %s\n", static_cast<unsigned>(id), total, args[1].c_str());
  return result;
}

int RunPrinterControl(const std::string &word, const Arguments &args) {
  if (args.size() != 1) {
    fprintf(stderr, "usage: quivctl printer %s NAME\n", word.c_str());
    return 2;
  }
  HANDLE h = OpenByName(word.c_str(), args[0], PRINTER_ALL_ACCESS);
  if (!h) return 1;
  BOOL ok = SetPrinterW(h, 0, nullptr, word == "pause" ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME);
  DWORD error = GetLastError();
  ClosePrinter(h);
  if (!ok) {
    fprintf(stderr, "quivctl printer %s: error %lu\n", word.c_str(), static_cast<unsigned long>(error));
    return 1;
  }
  printf("%s: %s\n", args[0].c_str(), word == "pause" ? "paused" : "resumed");
  return 0;
}

int RunPortOutput(const Arguments &args) {
  if (args.size() != 1) {
    fprintf(stderr, "usage: quivctl printer port-output PORT\n");
    return 2;
  }
  std::string path = quiv::spool::PortCapturePath(quiv::Utf16FromUtf8(args[0]));
  if (path.empty()) {
    fprintf(stderr, "quivctl printer port-output: %s keeps no capture (only LPTn: and COMn: do)\n", args[0].c_str());
    return 1;
  }
  printf("%s\n", path.c_str());
  return 0;
}

}  // namespace quivctl
