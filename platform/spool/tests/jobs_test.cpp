// Print jobs in one process: the document calls, where the bytes go, the
// job queries and their size rules, job and printer control.
//
// Windows' answers recorded here: WritePrinter, StartPagePrinter,
// EndPagePrinter, EndDocPrinter and AbortPrinter without an open document
// fail with ERROR_SPL_NO_STARTDOC; WritePrinter of zero bytes in a document
// succeeds and writes nothing; GetJob and SetJob of a job the printer does
// not have fail with ERROR_INVALID_PARAMETER; EnumJobs returns the jobs from
// the zero-based FirstJob on, at most NoJobs of them, none (and success)
// past the end; a size query without a buffer fails with
// ERROR_INSUFFICIENT_BUFFER only when there is something to return.
#include "quiv/spool/spool_store.h"
#include "spool_fixture.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "quiv/kernel/port_link.h"

namespace {

using namespace spool_fixture;

// Gives each test a fresh printer and a handle with full access. While the printer runs and its
// port is free, a job's bytes reach the port as they are written; once the printer is paused they
// wait in a spool file. Tests choose between the two paths with PrinterControl and read the result
// with Capture.
class JobTest : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    Install();
    printer_ = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  }
  void TearDown() override { ClosePrinter(printer_); }

  // Returns the job's id, or 0 on failure. The handle is a parameter because one handle holds one
  // document at a time, so tests with two jobs at once need two. A null output leaves the job on
  // the printer's own port.
  DWORD Start(HANDLE h, const char16_t *document = u"Report", const char16_t *output = nullptr,
              const char16_t *datatype = u"RAW") {
    DOC_INFO_1W info = {const_cast<LPWSTR>(document), const_cast<LPWSTR>(output), const_cast<LPWSTR>(datatype)};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  }
  // Takes the length from the string, so null bytes inside it are written too. It returns nothing
  // because ASSERT_TRUE needs a void function; a failure leaves this helper, not the calling test.
  static void Write(HANDLE h, const std::string &text) {
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, const_cast<char *>(text.data()), static_cast<DWORD>(text.size()), &written)) << GetLastError();
    EXPECT_EQ(text.size(), written);
  }
  static std::string Capture(const char16_t *port = u"LPT1:") { return PortCapture(port); }

  // The returned records point into the caller's buffer for their texts, so the buffer must
  // outlive them and must not be reused meanwhile. For an empty queue the size query itself
  // succeeds, and the buffer is left alone.
  std::vector<JOB_INFO_2W> Jobs(HANDLE h, std::vector<BYTE> *buffer) {
    DWORD needed = 0, count = 0;
    if (EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &count)) return {};
    buffer->assign(needed, 0);
    EXPECT_TRUE(EnumJobsW(h, 0, 100, 2, buffer->data(), needed, &needed, &count)) << GetLastError();
    auto *jobs = reinterpret_cast<JOB_INFO_2W *>(buffer->data());
    return std::vector<JOB_INFO_2W>(jobs, jobs + count);
  }
  // For jobs that are still in the queue: a job that is gone fails the check here. The fixed 4096
  // bytes save the size query.
  DWORD JobStatus(DWORD id) {
    DWORD needed = 0;
    std::vector<BYTE> buffer(4096);
    EXPECT_TRUE(GetJobW(printer_, id, 1, buffer.data(), 4096, &needed)) << GetLastError();
    return reinterpret_cast<JOB_INFO_1W *>(buffer.data())->Status;
  }
  // The texts of the returned record stay in the buffer, under the same rule as for Jobs.
  JOB_INFO_2W Job(DWORD id, std::vector<BYTE> *buffer) {
    *buffer = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetJobW(printer_, id, 2, b, n, need); });
    return *reinterpret_cast<JOB_INFO_2W *>(buffer->data());
  }
  // The number is padded to five digits, so job 7 has 00007.SPL; ten digits would still fit the 16
  // characters. The result is a path on the host, which HostFileText and std::ifstream can open,
  // in the Windows 2000 spool folder.
  std::string SpoolFile(DWORD id) {
    char name[16];
    snprintf(name, sizeof name, "%05u.SPL", static_cast<unsigned>(id));
    return machine_.HostPath(std::string("C:\\WINNT\\system32\\spool\\PRINTERS\\") + name);
  }
  // Level 0 with no data means that the command is carried out and the job's fields stay as they
  // are.
  bool Control(DWORD id, DWORD command) { return SetJobW(printer_, id, 0, nullptr, command); }
  bool PrinterControl(DWORD command) { return SetPrinterW(printer_, 0, nullptr, command); }

  HANDLE printer_ = nullptr;
};

// Brings six calls with different parameters into one signature, so that a single loop can check
// them. The lambdas capture nothing, which lets them convert to plain function pointers.
TEST_F(JobTest, DocumentCallsNeedAnOpenDocument) {
  DWORD written = 7;
  char byte = 'x';
  const struct {
    const char *name;
    BOOL (*call)(HANDLE, char *, DWORD *);
  } calls[] = {
      {"WritePrinter", [](HANDLE h, char *b, DWORD *w) { return WritePrinter(h, b, 1, w); }},
      {"StartPagePrinter", [](HANDLE h, char *, DWORD *) { return StartPagePrinter(h); }},
      {"EndPagePrinter", [](HANDLE h, char *, DWORD *) { return EndPagePrinter(h); }},
      {"EndDocPrinter", [](HANDLE h, char *, DWORD *) { return EndDocPrinter(h); }},
      {"AbortPrinter", [](HANDLE h, char *, DWORD *) { return AbortPrinter(h); }},
      {"ReadPrinter", [](HANDLE h, char *b, DWORD *w) { return ReadPrinter(h, b, 1, w); }},
  };
  for (const auto &c : calls) {
    SCOPED_TRACE(c.name);
    // Otherwise the error left by the row before could pass for this row's.
    SetLastError(0);
    written = 7;
    EXPECT_FALSE(c.call(printer_, &byte, &written));
    EXPECT_EQ(DWORD{ERROR_SPL_NO_STARTDOC}, GetLastError());
    // The first letter picks WritePrinter and ReadPrinter, the two calls that return a count. They
    // must replace the 7 with 0 even though they fail.
    if (c.name[0] == 'W' || c.name[0] == 'R') {
      EXPECT_EQ(0u, written);
    }
  }
}

// Each case is wrong in one respect, so the error it gets belongs to that respect.
TEST_F(JobTest, StartDocRefusesWhatItCannotPrint) {
  HANDLE server = nullptr;
  // Opening without a name gives a handle to the print server, which has no queue to print on.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  DOC_INFO_1W good = {const_cast<LPWSTR>(u"Doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  DOC_INFO_1W badType = {const_cast<LPWSTR>(u"Doc"), nullptr, const_cast<LPWSTR>(u"PostScript")};
  const struct {
    const char *name;
    HANDLE handle;
    DWORD level;
    DOC_INFO_1W *info;
    DWORD error;
  } cases[] = {
      {"the server's handle", server, 1, &good, ERROR_INVALID_HANDLE},
      {"level 3", printer_, 3, &good, ERROR_INVALID_LEVEL},
      {"no document info", printer_, 1, nullptr, ERROR_INVALID_PARAMETER},
      {"a data type no print processor has", printer_, 1, &badType, ERROR_INVALID_DATATYPE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0u, StartDocPrinterW(c.handle, c.level, reinterpret_cast<LPBYTE>(c.info)));
    EXPECT_EQ(c.error, GetLastError());
  }
  ClosePrinter(server);
  // One document per handle at a time.
  DWORD id = Start(printer_);
  ASSERT_NE(0u, id);
  EXPECT_EQ(0u, Start(printer_));
  EXPECT_EQ(DWORD{ERROR_INVALID_PRINTER_STATE}, GetLastError());
  // The refused second start has left the first document open, and it ends normally. Without a
  // byte written its job still leaves the queue.
  EXPECT_TRUE(EndDocPrinter(printer_));
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(printer_, &buffer).empty());
}

TEST_F(JobTest, RawJobReachesThePortInOrder) {
  DWORD first = Start(printer_);
  ASSERT_NE(0u, first);
  ASSERT_TRUE(StartPagePrinter(printer_));
  Write(printer_, "\x1b%-12345X@PJL\r\n");
  // Starts at 99 so that the 0 below must have been set by the call.
  DWORD written = 99;
  EXPECT_TRUE(WritePrinter(printer_, nullptr, 0, &written));  // nothing, and no failure
  EXPECT_EQ(0u, written);
  // The explicit length keeps the null byte: 4 letters, the null and 4 letters are 9 bytes.
  // Without it the string would end after "page".
  Write(printer_, std::string("page\0data", 9));
  // Nothing is attached to the port: nothing answers.
  char answer[8];
  DWORD read = 5;
  EXPECT_TRUE(ReadPrinter(printer_, answer, sizeof answer, &read));
  EXPECT_EQ(0u, read);
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(EndDocPrinter(printer_));
  // 15 bytes of the first write and 9 of the second; the empty write between them left no trace.
  EXPECT_EQ(std::string("\x1b%-12345X@PJL\r\npage\0data", 24), Capture());
  // A printed job leaves the queue; the next job gets a new id, and the
  // device capture grows job after job.
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(printer_, &buffer).empty());
  DWORD second = Start(printer_);
  EXPECT_GT(second, first);
  Write(printer_, "second");
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(std::string("\x1b%-12345X@PJL\r\npage\0data", 24) + "second", Capture());
}

// A device listening on LPT1:'s link: it keeps what it is sent and
// answers each read with "ok".
class AttachedDevice {
 public:
  // Listens before the constructor returns, so a document started right afterwards can connect
  // even if the thread has not yet reached accept. When binding fails no thread is started, and
  // Bound() tells the test.
  AttachedDevice() {
    std::string path = quiv::PortLinkSocketPath(u"LPT1:");
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(folder);
    // Through the folder's descriptor: a test's root may be too deep for a
    // socket's path.
    dir_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A socket address has room for about a hundred characters. The path through /proc/self/fd
    // stays short however deep the folder lies, and it needs dir_ open while bind runs.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", dir_,
             std::filesystem::path(path).filename().c_str());
    server_ = socket(AF_UNIX, SOCK_STREAM, 0);
    bound_ = bind(server_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(server_, 1) == 0;
    if (bound_) thread_ = std::thread([this] { Serve(); });
  }
  // Joins before it closes the sockets, because Serve still uses server_. The join waits until the
  // port has connected and closed again, so a job must have been started and ended by then.
  ~AttachedDevice() {
    if (thread_.joinable()) thread_.join();
    close(server_);
    close(dir_);
  }
  bool Bound() const { return bound_; }
  // What it received; waits for the port to close.
  std::string Received() {
    // received_ has no lock: the thread alone writes it, and the join makes it complete and
    // visible here. A second call finds nothing to join and returns the same text.
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  // Serves one connection. Each message begins with five bytes, a letter and a length; after 'W'
  // that many bytes of data follow, after 'R' none, and the device answers. A short read of the
  // head means that the port was closed, which ends the loop.
  void Serve() {
    int peer = accept(server_, nullptr, nullptr);
    unsigned char head[5];
    while (recv(peer, head, 5, MSG_WAITALL) == 5) {
      // The length is stored lowest byte first: the 18 bytes of "@PJL INFO STATUS\r\n" come as 18,
      // 0, 0, 0. The last byte is made unsigned before the shift, since from 128 up it would reach
      // an int's sign bit.
      unsigned length = head[1] | head[2] << 8 | head[3] << 16 | unsigned(head[4]) << 24;
      if (head[0] == 'W') {
        std::string data(length, '\0');
        // A write without data has nothing after its head, so nothing is read for it.
        if (length) recv(peer, data.data(), length, MSG_WAITALL);
        received_ += data;
      } else if (head[0] == 'R') {
        // The answer has the same form as a message: the letter, the length 2 in four bytes, then
        // the two bytes of "ok".
        const unsigned char answer[7] = {'R', 2, 0, 0, 0, 'o', 'k'};
        send(peer, answer, sizeof answer, 0);
      }
    }
    close(peer);
  }
  int dir_ = -1, server_ = -1;
  bool bound_ = false;
  std::thread thread_;
  std::string received_;
};

TEST_F(JobTest, ADeviceOnTheLocalPortGetsTheJobAndAnswersReadPrinter) {
  // Stands before Start so that it is already listening when the document opens the port.
  AttachedDevice device;
  ASSERT_TRUE(device.Bound());
  ASSERT_NE(0u, Start(printer_));
  Write(printer_, "@PJL INFO STATUS\r\n");
  char answer[8];
  DWORD read = 0;
  ASSERT_TRUE(ReadPrinter(printer_, answer, sizeof answer, &read)) << GetLastError();
  EXPECT_EQ("ok", std::string(answer, read));
  // Must come before Received(), which waits for the port to be closed.
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ("@PJL INFO STATUS\r\n", device.Received());
  // With a device attached, the bytes go to it and not into the capture file.
  EXPECT_EQ("", Capture());
}

TEST_F(JobTest, LocalPortsOfEveryKind) {
  // Nothing below reads this file; writing it puts C:\Out in place for the ports that print there.
  machine_.WriteFile("C:\\Out\\keep.txt", "");
  HKEY key;
  // The two extra ports are added in two ways: NUL: as a key under the local monitor's ports, the
  // file path through AddLocalPort below.
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port\\Ports\\NUL:",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, quiv::spool::AddLocalPort(u"C:\\Out\\port.prn"));
  // Moves the printer to another port through its open handle, so one printer serves every case.
  // The record holds the attributes and timeouts as well, and they are passed along with the port.
  auto onPort = [&](const std::u16string &port) {
    PRINTER_INFO_5W info = {const_cast<LPWSTR>(u"Tintline 460"), const_cast<LPWSTR>(port.c_str()), PRINTER_ATTRIBUTE_LOCAL, 15000,
                            45000};
    ASSERT_TRUE(SetPrinterW(printer_, 5, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  };
  const struct {
    const char *name;
    const char16_t *port;
    const char16_t *output;
    const char *file;  // where the bytes must be, or null
  } cases[] = {
      {"a device port", u"COM2:", nullptr, nullptr},
      {"FILE: with an output file", u"FILE:", u"C:\\Out\\file.prn", "C:\\Out\\file.prn"},
      {"an output file in place of a device", u"LPT2:", u"C:\\Out\\instead.prn", "C:\\Out\\instead.prn"},
      {"NUL:", u"NUL:", nullptr, nullptr},
      {"a port named by a file path", u"C:\\Out\\port.prn", nullptr, "C:\\Out\\port.prn"},
      {"a file port made anew for each job", u"C:\\Out\\port.prn", nullptr, "C:\\Out\\port.prn"},
  };
  // Each job prints its case's name, so a file's content tells which case wrote it. The last two
  // cases share port.prn: the second must find its own name there alone, not added to the first's.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    onPort(c.port);
    ASSERT_NE(0u, Start(printer_, u"Doc", c.output));
    Write(printer_, c.name);
    ASSERT_TRUE(EndDocPrinter(printer_));
    if (c.file) {
      EXPECT_EQ(c.name, machine_.ReadFile(c.file));
    }
  }
  EXPECT_EQ("a device port", Capture(u"COM2:"));
  // The job sent to LPT2: had an output file, which took the port's place, so the port got
  // nothing.
  EXPECT_EQ("", Capture(u"LPT2:"));
  // FILE: would ask the user for a file name; without an answer there is
  // no job.
  onPort(u"FILE:");
  // The error is that of a cancelled dialog, and the check below sees that no half-started job
  // stays in the queue.
  EXPECT_EQ(0u, Start(printer_));
  EXPECT_EQ(DWORD{ERROR_CANCELLED}, GetLastError());
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(printer_, &buffer).empty());
}

TEST_F(JobTest, EnumJobsReturnsARangeOfTheQueue) {
  // A paused printer keeps its jobs in the queue.
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  std::vector<DWORD> ids;
  for (const char16_t *doc : {u"one", u"two", u"three"}) {
    ids.push_back(Start(printer_, doc));
    Write(printer_, "x");
    ASSERT_TRUE(EndDocPrinter(printer_));
  }
  // With three jobs queued, {2, 5} asks past the end and gets the one job left, {3, 1} starts just
  // behind the last job, and {0, 0} asks for none.
  const struct {
    DWORD first, count;
    std::vector<DWORD> expected;
  } cases[] = {
      {0, 100, {ids[0], ids[1], ids[2]}}, {1, 1, {ids[1]}}, {2, 5, {ids[2]}}, {3, 1, {}}, {0, 0, {}}, {7, 2, {}},
  };
  for (DWORD level : {1u, 2u}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(::testing::Message() << "level " << level << " first " << c.first << " count " << c.count);
      DWORD needed = 0, count = 99;
      // A size query must also set the count, here from 99 to 0. An empty range needs no buffer,
      // so the same call then succeeds with 0 bytes needed.
      BOOL sized = EnumJobsA(printer_, c.first, c.count, level, nullptr, 0, &needed, &count);
      EXPECT_EQ(0u, count);
      if (c.expected.empty()) {
        EXPECT_TRUE(sized);
        EXPECT_EQ(0u, needed);
        continue;
      }
      EXPECT_FALSE(sized);
      EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
      std::vector<BYTE> buffer(needed);
      // One byte short is refused as a whole and no part of the list is promised. The size is
      // reported again and used for the next call.
      EXPECT_FALSE(EnumJobsA(printer_, c.first, c.count, level, buffer.data(), needed - 1, &needed, &count));
      EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
      ASSERT_TRUE(EnumJobsA(printer_, c.first, c.count, level, buffer.data(), needed, &needed, &count));
      ASSERT_EQ(c.expected.size(), count);
      for (DWORD i = 0; i < count; ++i) {
        // The records of the two levels differ in size, so the index works only on a pointer of
        // the right level.
        DWORD id = level == 1 ? reinterpret_cast<JOB_INFO_1A *>(buffer.data())[i].JobId
                              : reinterpret_cast<JOB_INFO_2A *>(buffer.data())[i].JobId;
        DWORD position = level == 1 ? reinterpret_cast<JOB_INFO_1A *>(buffer.data())[i].Position
                                    : reinterpret_cast<JOB_INFO_2A *>(buffer.data())[i].Position;
        EXPECT_EQ(c.expected[i], id);
        // Position counts from 1 in the whole queue, not in the range returned: with first 2, the
        // entry at index 0 has position 3.
        EXPECT_EQ(c.first + i + 1, position);
      }
    }
  }
  DWORD needed = 0, count = 0;
  // An unknown level and a missing size pointer each get their own error, not a complaint about
  // the buffer.
  EXPECT_FALSE(EnumJobsW(printer_, 0, 1, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(DWORD{ERROR_INVALID_LEVEL}, GetLastError());
  EXPECT_FALSE(EnumJobsW(printer_, 0, 1, 1, nullptr, 0, nullptr, &count));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
}

TEST_F(JobTest, JobInformationAtBothLevels) {
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  DWORD id = Start(printer_, u"Квитанция");
  // The two pairs of page calls make TotalPages 2, though the second page has no data. Size counts
  // the bytes written, 5.
  StartPagePrinter(printer_);
  Write(printer_, "12345");
  EndPagePrinter(printer_);
  StartPagePrinter(printer_);
  EndPagePrinter(printer_);
  ASSERT_TRUE(EndDocPrinter(printer_));

  std::vector<BYTE> wide = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetJobW(printer_, id, 2, b, n, need); });
  // A view into the buffer, not a copy; it is read again below for the user name, so wide must
  // stay as it is.
  auto &w = *reinterpret_cast<JOB_INFO_2W *>(wide.data());
  EXPECT_EQ(id, w.JobId);
  EXPECT_EQ(u"Tintline 460", std::u16string(w.pPrinterName));
  EXPECT_EQ(u"\\\\QUIVPC", std::u16string(w.pMachineName));
  EXPECT_EQ(u"Квитанция", std::u16string(w.pDocument));
  EXPECT_EQ(u"RAW", std::u16string(w.pDatatype));
  EXPECT_EQ(u"Tintline 460", std::u16string(w.pDriverName));
  // A job without a status text has a null pointer here, not an empty string.
  EXPECT_EQ(nullptr, w.pStatus);
  EXPECT_EQ(0u, w.Status);
  EXPECT_EQ(5u, w.Size);
  EXPECT_EQ(2u, w.TotalPages);
  // The printer is paused, so both pages are counted but none has been printed.
  EXPECT_EQ(0u, w.PagesPrinted);
  EXPECT_EQ(1u, w.Priority);
  EXPECT_EQ(1u, w.Position);
  EXPECT_GE(w.Submitted.wYear, 2024);

  std::vector<BYTE> narrow = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetJobA(printer_, id, 1, b, n, need); });
  auto &a = *reinterpret_cast<JOB_INFO_1A *>(narrow.data());
  // Nine letters become nine bytes, so no character was lost in the conversion.
  EXPECT_EQ("\xCA\xE2\xE8\xF2\xE0\xED\xF6\xE8\xFF", std::string(a.pDocument));  // code page 1251
  EXPECT_EQ(std::string(quiv::Utf8FromUtf16(w.pUserName)), std::string(a.pUserName));

  DWORD needed = 0;
  // Both calls pass no buffer, yet they get the error of the job or the level: those are checked
  // before the size.
  const struct {
    const char *name;
    DWORD id, level;
    DWORD error;
  } refused[] = {
      {"no such job", id + 100, 1, ERROR_INVALID_PARAMETER},
      {"level 3", id, 3, ERROR_INVALID_LEVEL},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(GetJobW(printer_, c.id, c.level, nullptr, 0, &needed));
    EXPECT_EQ(c.error, GetLastError());
  }
}

TEST_F(JobTest, SubmittedAndPrintingTimes) {
  auto now = [] {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // Joins the halves into one count of 100-nanosecond units, so that times can be compared and
    // rounded as numbers.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  };
  // Submitted is UTC with milliseconds: a job spooled between two
  // readings of the clock lies between them, to the millisecond.
  uint64_t before = now() / 10000 * 10000;
  DWORD printing = Start(printer_);  // straight to the free port: it prints from now on
  uint64_t after = now();
  Write(printer_, "timed");
  // A second handle, because printer_ already has a document open.
  HANDLE other = Open(u"Tintline 460");
  DWORD waiting = Start(other);  // the port is busy: it waits
  Sleep(40);
  std::vector<BYTE> buffer;
  JOB_INFO_2W job = Job(printing, &buffer);
  FILETIME submitted;
  ASSERT_TRUE(SystemTimeToFileTime(&job.Submitted, &submitted));
  uint64_t at = (static_cast<uint64_t>(submitted.dwHighDateTime) << 32) | submitted.dwLowDateTime;
  // The job's time has no part below a millisecond, which is 10000 units. Therefore before was cut
  // to whole milliseconds: 12345678 becomes 12340000. Otherwise a job started in the same
  // millisecond could seem to lie before it. The upper limit needs no rounding, as cutting makes a
  // time earlier.
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
  // Time is in milliseconds. The printing job has run through the 40 ms sleep, while the job
  // behind it has not begun to print and has 0.
  EXPECT_GE(job.Time, 40u);
  EXPECT_LT(job.Time, 60000u);
  EXPECT_EQ(0u, Job(waiting, &buffer).Time);
  ASSERT_TRUE(EndDocPrinter(printer_));
  ASSERT_TRUE(EndDocPrinter(other));
  ClosePrinter(other);
}

TEST_F(JobTest, APrinterThatKeepsPrintedJobsKeepsThemForAReprint) {
  PRINTER_INFO_4W keep = {const_cast<LPWSTR>(u"Tintline 460"), nullptr,
                          PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS};
  // Level 4 sets the attributes alone, and they replace the old ones; the local flag is therefore
  // given again beside the one for keeping jobs.
  ASSERT_TRUE(SetPrinterW(printer_, 4, reinterpret_cast<LPBYTE>(&keep), 0)) << GetLastError();
  std::vector<DWORD> ids;
  // Once straight to the port, once spooled behind a paused printer.
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "spooled" : "straight to the port");
    if (paused) {
      ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
    }
    DWORD id = Start(printer_);
    ASSERT_TRUE(StartPagePrinter(printer_));
    Write(printer_, paused ? "two " : "one ");
    ASSERT_TRUE(EndPagePrinter(printer_));
    ASSERT_TRUE(EndDocPrinter(printer_));
    if (paused) {
      // Resuming prints the spooled job before the call returns, so its state can be read at once.
      // The first job, already printed, is not printed along with it.
      ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_RESUME));
    }
    std::vector<BYTE> buffer;
    JOB_INFO_2W job = Job(id, &buffer);
    EXPECT_EQ(DWORD{JOB_STATUS_PRINTED}, job.Status);
    EXPECT_EQ(1u, job.TotalPages);
    EXPECT_EQ(1u, job.PagesPrinted);
    EXPECT_EQ(4u, job.Size);
    // The job that went straight to the port has a spool file too; without one it could not be
    // printed again later.
    EXPECT_EQ(paused ? "two " : "one ", HostFileText(SpoolFile(id)));
    ids.push_back(id);
  }
  EXPECT_EQ("one two ", Capture());
  std::vector<BYTE> info = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(printer_, 2, b, n, need); });
  // The printer's job count includes the jobs that are printed and kept.
  EXPECT_EQ(2u, reinterpret_cast<PRINTER_INFO_2W *>(info.data())->cJobs);
  // A printed job's printing time stands still.
  std::vector<BYTE> buffer;
  DWORD time = Job(ids[0], &buffer).Time;
  Sleep(20);
  // The time was fixed when printing ended, so 20 ms more make no difference.
  EXPECT_EQ(time, Job(ids[0], &buffer).Time);
  // Restarted, it prints again from its spool file and is kept again.
  ASSERT_TRUE(Control(ids[0], JOB_CONTROL_RESTART));
  // Restarting job 0 prints that job alone: "one " is added and "two " is not.
  EXPECT_EQ("one two one ", Capture());
  EXPECT_EQ(DWORD{JOB_STATUS_PRINTED}, JobStatus(ids[0]));
  // Deleted, it goes with its spool file; a new job does not print the
  // kept ones again.
  ASSERT_TRUE(Control(ids[0], JOB_CONTROL_DELETE));
  // A file that cannot be opened counts as gone.
  EXPECT_FALSE(std::ifstream(SpoolFile(ids[0])).good());
  DWORD third = Start(printer_);
  Write(printer_, "three");
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ("one two one three", Capture());
  std::vector<BYTE> list;
  std::vector<JOB_INFO_2W> jobs = Jobs(printer_, &list);
  // The deleted job has left the list. The spooled job and the new one are both kept, in queue
  // order.
  ASSERT_EQ(2u, jobs.size());
  EXPECT_EQ(ids[1], jobs[0].JobId);
  EXPECT_EQ(third, jobs[1].JobId);
}

TEST_F(JobTest, AJobKeepsTheDevModeItsHandleWasOpenedWith) {
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  // Copies are the one field marked as set, and 3 is the value the test looks for in the job.
  DEVMODEW dm = {};
  lstrcpynW(dm.dmDeviceName, u"Tintline 460", CCHDEVICENAME);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = 3;
  PRINTER_DEFAULTSW defaults = {nullptr, &dm, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &h, &defaults));
  DWORD id = Start(h);
  ASSERT_TRUE(EndDocPrinter(h));
  // The job is read after its handle is closed, so it must hold its own copy of the settings.
  ClosePrinter(h);
  // The narrow form hands it over as a DEVMODEA.
  std::vector<BYTE> buffer = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetJobA(printer_, id, 2, b, n, need); });
  const DEVMODEA *job = reinterpret_cast<JOB_INFO_2A *>(buffer.data())->pDevMode;
  ASSERT_NE(nullptr, job);
  // The narrow record stores its names in bytes, so it is smaller than the wide one and must state
  // its own size.
  EXPECT_EQ(sizeof(DEVMODEA), job->dmSize);
  EXPECT_EQ(3, job->dmCopies);
  EXPECT_STREQ("Tintline 460", reinterpret_cast<const char *>(job->dmDeviceName));
}

TEST_F(JobTest, PausedPrinterHoldsItsJobsUntilResumed) {
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  DWORD id = Start(printer_);
  Write(printer_, "held ");
  Write(printer_, "back");
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ("", Capture());
  std::vector<BYTE> buffer;
  std::vector<BYTE> info = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(printer_, 2, b, n, need); });
  EXPECT_EQ(1u, reinterpret_cast<PRINTER_INFO_2W *>(info.data())->cJobs);
  // The pause is a status bit of the printer, and the job itself is counted as waiting.
  EXPECT_EQ(DWORD{PRINTER_STATUS_PAUSED}, reinterpret_cast<PRINTER_INFO_2W *>(info.data())->Status);
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_RESUME));
  // The two writes come out as one unbroken text, already printed when the resume call returns.
  EXPECT_EQ("held back", Capture());
  EXPECT_TRUE(Jobs(printer_, &buffer).empty());
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed));
}

TEST_F(JobTest, PausingAJobWhileItPrintsHoldsTheRest) {
  DWORD id = Start(printer_);
  Write(printer_, "first ");
  // Both bits at once: the document is still being written while its bytes go to the port.
  EXPECT_EQ(DWORD{JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING}, JobStatus(id));
  ASSERT_TRUE(Control(id, JOB_CONTROL_PAUSE));
  // Pausing adds its bit and takes none away, since the job keeps the port.
  EXPECT_EQ(DWORD{JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING | JOB_STATUS_PAUSED}, JobStatus(id));
  // The write succeeds although the job is paused; its bytes are held back, as the capture shows.
  Write(printer_, "second ");
  EXPECT_EQ("first ", Capture());
  ASSERT_TRUE(Control(id, JOB_CONTROL_RESUME));
  Write(printer_, "third ");
  // The held bytes go out before the newer ones, so the order of writing is kept.
  EXPECT_EQ("first second third ", Capture());
  // Paused again at its end: the job waits with the rest, and no other
  // job gets between its parts.
  ASSERT_TRUE(Control(id, JOB_CONTROL_PAUSE));
  Write(printer_, "fourth");
  ASSERT_TRUE(EndDocPrinter(printer_));
  // With the document ended and its last part unsent, the job is neither spooling nor printing,
  // just paused.
  EXPECT_EQ(DWORD{JOB_STATUS_PAUSED}, JobStatus(id));
  HANDLE other = Open(u"Tintline 460");
  DWORD next = Start(other);
  Write(other, "|next job");
  ASSERT_TRUE(EndDocPrinter(other));
  ClosePrinter(other);
  EXPECT_EQ("first second third ", Capture());
  ASSERT_TRUE(Control(id, JOB_CONTROL_RESUME));
  // One resume prints the rest of this job and then the job that waited behind it. A wrong order
  // would put "|next job" before "fourth".
  EXPECT_EQ("first second third fourth|next job", Capture());
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(printer_, &buffer).empty()) << next;
}

TEST_F(JobTest, DeletingAJobStopsItsWriter) {
  const DWORD commands[] = {JOB_CONTROL_CANCEL, JOB_CONTROL_DELETE};
  for (DWORD command : commands) {
    SCOPED_TRACE(command);
    DWORD id = Start(printer_);
    Write(printer_, "begun ");
    ASSERT_TRUE(Control(id, command));
    // While its writer has the document open, the job stays in the queue and is only marked.
    EXPECT_TRUE(JobStatus(id) & JOB_STATUS_DELETING);
    DWORD written = 5;
    // The next write is where the writer learns of it. It gets the cancel error and a count of 0
    // instead of the 5 put there before.
    EXPECT_FALSE(WritePrinter(printer_, const_cast<char *>("more"), 4, &written));
    EXPECT_EQ(DWORD{ERROR_PRINT_CANCELLED}, GetLastError());
    EXPECT_EQ(0u, written);
    // Ending the document fails too, but it removes the job and frees the handle: the second round
    // starts a new document on it.
    EXPECT_FALSE(EndDocPrinter(printer_));
    std::vector<BYTE> buffer;
    EXPECT_TRUE(Jobs(printer_, &buffer).empty());
  }
  // A waiting job goes at once, with its spool file.
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  DWORD id = Start(printer_);
  Write(printer_, "spooled");
  ASSERT_TRUE(EndDocPrinter(printer_));
  char spool[16];
  snprintf(spool, sizeof spool, "%05u.SPL", static_cast<unsigned>(id));
  std::string spoolFile = machine_.HostPath(std::string("C:\\WINNT\\system32\\spool\\PRINTERS\\") + spool);
  EXPECT_EQ("spooled", HostFileText(spoolFile));
  ASSERT_TRUE(Control(id, JOB_CONTROL_DELETE));
  EXPECT_FALSE(std::ifstream(spoolFile).good());
  // The second delete finds no job, which shows that the first did not merely mark it.
  EXPECT_FALSE(Control(id, JOB_CONTROL_DELETE));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
}

TEST_F(JobTest, AbortDropsTheJob) {
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  DWORD id = Start(printer_);
  Write(printer_, "never printed");
  ASSERT_TRUE(AbortPrinter(printer_));
  // The printer must run again for the empty capture to mean something: a job that was still held
  // would print now.
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_RESUME));
  EXPECT_EQ("", Capture());
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed));
  // Aborting also ended the handle's document, so the error is that of a handle that has none.
  // Here needed just takes the count.
  EXPECT_FALSE(WritePrinter(printer_, const_cast<char *>("x"), 1, &needed));
  EXPECT_EQ(DWORD{ERROR_SPL_NO_STARTDOC}, GetLastError());
}

TEST_F(JobTest, ClosingAHandleEndsItsDocument) {
  // A handle of its own, as TearDown closes printer_ itself.
  HANDLE h = Open(u"Tintline 460");
  ASSERT_NE(0u, Start(h));
  Write(h, "closed early");
  // Closing counts as a normal end: the job prints in full and is not dropped.
  ASSERT_TRUE(ClosePrinter(h));
  EXPECT_EQ("closed early", Capture());
}

TEST_F(JobTest, SetJobChangesPriorityPositionAndTexts) {
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  std::vector<DWORD> ids;
  for (const char *text : {"a", "b", "c"}) {
    ids.push_back(Start(printer_));
    Write(printer_, text);
    ASSERT_TRUE(EndDocPrinter(printer_));
  }
  std::vector<BYTE> buffer = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetJobW(printer_, ids[2], 1, b, n, need); });
  // Starts from the job's current values, so fields the test does not change are set back as they
  // were. The texts not replaced still point into buffer, which must live until SetJobW is done.
  JOB_INFO_1W info = *reinterpret_cast<JOB_INFO_1W *>(buffer.data());
  info.Position = 1;
  info.Priority = 50;
  info.pDocument = const_cast<LPWSTR>(u"Renamed");
  info.pStatus = const_cast<LPWSTR>(u"Waiting for paper");
  ASSERT_TRUE(SetJobW(printer_, ids[2], 1, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  std::vector<BYTE> list;
  std::vector<JOB_INFO_2W> jobs = Jobs(printer_, &list);
  ASSERT_EQ(3u, jobs.size());
  // Moving "c" to position 1 pushes the others down without changing their order: c, a, b.
  EXPECT_EQ(ids[2], jobs[0].JobId);
  EXPECT_EQ(ids[0], jobs[1].JobId);
  EXPECT_EQ(u"Renamed", std::u16string(jobs[0].pDocument));
  EXPECT_EQ(u"Waiting for paper", std::u16string(jobs[0].pStatus));
  EXPECT_EQ(50u, jobs[0].Priority);
  // One above the highest priority. Together with the unknown command 99 and level 4 below, it
  // shows that bad requests are refused with their own errors.
  info.Priority = MAX_PRIORITY + 1;
  EXPECT_FALSE(SetJobW(printer_, ids[2], 1, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  EXPECT_FALSE(SetJobW(printer_, ids[0], 0, nullptr, 99));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  EXPECT_FALSE(SetJobW(printer_, ids[0], 4, nullptr, 0));
  EXPECT_EQ(DWORD{ERROR_INVALID_LEVEL}, GetLastError());
  // The resumed printer prints by priority, then queue order.
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_RESUME));
  // "c" comes first by its priority of 50; "a" and "b" have the same priority and print in queue
  // order.
  EXPECT_EQ("cab", Capture());
}

TEST_F(JobTest, PurgeEmptiesTheQueueAndUsersControlOnlyTheirJobs) {
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  HANDLE user = Open(u"Tintline 460");
  DWORD id = Start(user);
  Write(user, "x");
  ASSERT_TRUE(EndDocPrinter(user));
  // The owner may pause its own job through a plain handle.
  EXPECT_TRUE(SetJobW(user, id, 0, nullptr, JOB_CONTROL_PAUSE));
  // Purging touches the whole queue and needs a handle opened for administration, which this one
  // is not.
  EXPECT_FALSE(SetPrinterW(user, 0, nullptr, PRINTER_CONTROL_PURGE));
  EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, GetLastError());
  ClosePrinter(user);
  // Removes the job although it is paused. The resume that follows must find nothing to print.
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PURGE));
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(printer_, &buffer).empty());
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_RESUME));
  EXPECT_EQ("", Capture());
}

TEST_F(JobTest, DeletingAPrinterWithJobsLeftWaitsForTheLastOne) {
  // Asks through printer_, which was open before the deletion and still works while the printer
  // waits to go.
  auto status = [&] {
    std::vector<BYTE> info = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetPrinterW(printer_, 2, b, n, need); });
    return reinterpret_cast<PRINTER_INFO_2W *>(info.data())->Status;
  };
  // Deletes through a handle of its own, so the document on printer_ goes on. After that this
  // handle is refused even for a page call; the error is about the deleted printer, not about the
  // missing document.
  auto deletePrinter = [&] {
    HANDLE admin = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(DeletePrinter(admin)) << GetLastError();
    EXPECT_FALSE(StartPagePrinter(admin));
    EXPECT_EQ(DWORD{ERROR_PRINTER_DELETED}, GetLastError());
    ClosePrinter(admin);
  };
  // A job printing: it prints to its end, then the printer goes.
  ASSERT_NE(0u, Start(printer_));
  Write(printer_, "first");
  deletePrinter();
  EXPECT_EQ(DWORD{PRINTER_STATUS_PENDING_DELETION}, status());
  HANDLE other = Open(u"Tintline 460");
  // A printer waiting to go can still be opened, but it takes no new job.
  EXPECT_EQ(0u, Start(other));
  EXPECT_EQ(DWORD{ERROR_PRINTER_DELETED}, GetLastError());
  ClosePrinter(other);
  Write(printer_, " part");
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ("first part", Capture());
  HANDLE gone = nullptr;
  // The last job has ended and the printer went with it: now even opening fails, because the name
  // is unknown.
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &gone, nullptr));
  EXPECT_EQ(DWORD{ERROR_INVALID_PRINTER_NAME}, GetLastError());
  // A job held in a paused queue keeps the printer until it is deleted;
  // setting the status leaves the mark.
  Install();
  // The old handle belongs to the printer that is gone, so it is replaced by one to the printer
  // just installed.
  ClosePrinter(printer_);
  printer_ = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  ASSERT_TRUE(PrinterControl(PRINTER_CONTROL_PAUSE));
  DWORD id = Start(printer_);
  ASSERT_TRUE(EndDocPrinter(printer_));
  deletePrinter();
  DWORD offline = PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE;
  // For this command the pointer leads to the status number itself, not to a printer record.
  ASSERT_TRUE(SetPrinterW(printer_, 0, reinterpret_cast<LPBYTE>(&offline), PRINTER_CONTROL_SET_STATUS));
  // The two bits given are set, and the pending deletion stays although the new status does not
  // name it.
  EXPECT_EQ(DWORD{PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE}, status());
  // Deleting the job that held the printer back completes the deletion within the same call.
  ASSERT_TRUE(Control(id, JOB_CONTROL_DELETE));
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &gone, nullptr));
}

TEST_F(JobTest, OnlyConnectionsToThisMachineTakeJobs) {
  HKEY key;
  // A connection is stored as a key with commas in place of backslashes: \\OFFICE\Tintline becomes
  // ",,OFFICE,Tintline".
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\Connections\\,,OFFICE,Tintline", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
  // The stored connection is enough to open the printer. The other machine is missed when a
  // document is started.
  HANDLE remote = Open(u"\\\\OFFICE\\Tintline");
  EXPECT_EQ(0u, Start(remote));
  EXPECT_EQ(DWORD{ERROR_BAD_NETPATH}, GetLastError());
  std::vector<BYTE> buffer;
  EXPECT_TRUE(Jobs(remote, &buffer).empty());
  ClosePrinter(remote);
  // QUIVPC is this machine's own name, so the same form of path leads to the local queue.
  HANDLE here = Open(u"\\\\QUIVPC\\Tintline 460");
  ASSERT_NE(0u, Start(here));
  Write(here, "local");
  ASSERT_TRUE(EndDocPrinter(here));
  ClosePrinter(here);
  EXPECT_EQ("local", Capture());
}

// A machine whose job table is older than the printing times.
using OldJobTableTest = SpoolTest;

TEST_F(OldJobTableTest, IsUpgradedAndItsJobsPrint) {
  Install();
  sqlite3 *db = nullptr;
  // Writes the old table by hand. CREATE TABLE fails if the table is there already, so no job call
  // may come before this one. The row names no columns, so its 27 values must follow the order of
  // the table.
  ASSERT_EQ(SQLITE_OK, sqlite3_open(quiv::CurrentMachine().HostPath("jobs.sqlite").c_str(), &db));
  ASSERT_EQ(SQLITE_OK,
            sqlite3_exec(db,
                         "CREATE TABLE jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT NOT NULL, printer_key TEXT NOT "
                         "NULL, document TEXT, user TEXT, machine TEXT, datatype TEXT, output TEXT, notify TEXT, parameters "
                         "TEXT, processor TEXT, driver TEXT, status_text TEXT, devmode BLOB, status INTEGER, priority INTEGER, "
                         "total_pages INTEGER, pages_printed INTEGER, start_time INTEGER, until_time INTEGER, size INTEGER, "
                         "sent INTEGER, spooled INTEGER, spool_sent INTEGER, submitted INTEGER, phase INTEGER, queue_order "
                         "REAL);"
                         "INSERT INTO jobs VALUES(1, 'Tintline 460', 'TINTLINE 460', 'Old', 'user', '\\\\QUIVPC', 'RAW', "
                         "'', '', '', 'WinPrint', 'Tintline 460', '', NULL, 0, 1, 0, 0, 0, 0, 4, 0, 4, 0, 0, 1, 1);",
                         nullptr, nullptr, nullptr));
  sqlite3_close(db);
  // Must match the row: job 1 has the file 00001.SPL, and its 4 bytes are the size and the spooled
  // count stored there.
  machine_.WriteFile("C:\\WINNT\\system32\\spool\\PRINTERS\\00001.SPL", "old|");
  HANDLE h = Open(u"Tintline 460");
  std::vector<BYTE> buffer = Query([&](BYTE *b, DWORD n, DWORD *need) { return GetJobW(h, 1, 2, b, n, need); });
  EXPECT_EQ(u"Old", std::u16string(reinterpret_cast<JOB_INFO_2W *>(buffer.data())->pDocument));
  // The old row holds no printing time, and after the upgrade it reads as 0.
  EXPECT_EQ(0u, reinterpret_cast<JOB_INFO_2W *>(buffer.data())->Time);
  // A new job spools behind it, and both print.
  DOC_INFO_1W info = {const_cast<LPWSTR>(u"New"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(0u, StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info)));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char *>("new"), 3, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ("old|new", PortCapture());
  ClosePrinter(h);
}

// Windows 9x keeps its spool files in C:\WINDOWS\SPOOL\PRINTERS.
class Win9xJobTest : public SpoolTest {
 protected:
  Win9xJobTest() : SpoolTest(quiv::OsKind::Win98) {}
};

TEST_F(Win9xJobTest, HeldJobsSpoolAndPrintLater) {
  Install();
  HANDLE h = Open(u"Tintline 460");
  // The handle was opened without asking for full access and may still pause the printer, while
  // the Windows 2000 test above is refused a purge through such a handle.
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  DOC_INFO_1A info = {const_cast<LPSTR>("Doc"), nullptr, const_cast<LPSTR>("RAW")};
  DWORD id = StartDocPrinterA(h, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(0u, id);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char *>("later"), 5, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  char spool[16];
  snprintf(spool, sizeof spool, "%05u.SPL", static_cast<unsigned>(id));
  EXPECT_EQ("later", machine_.ReadFile(std::string("C:\\WINDOWS\\SPOOL\\PRINTERS\\") + spool));
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ("later", PortCapture());
  // A printer deleted with a job held goes when the job is deleted, and
  // leaves no job behind.
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  id = StartDocPrinterA(h, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_TRUE(EndDocPrinter(h));
  // Opened before the deletion, as h deletes the printer and is then closed; the held job is
  // deleted through this one.
  HANDLE other = Open(u"Tintline 460");
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  ASSERT_TRUE(SetJobW(other, id, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(other);
  // Installs the printer under the same name again, where a job left behind would show up.
  Install();
  h = Open(u"Tintline 460");
  DWORD needed = 0, count = 0;
  // Success without a buffer, with 0 bytes needed, means that the queue is empty.
  EXPECT_TRUE(EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(0u, needed);
  ClosePrinter(h);
}

}  // namespace
