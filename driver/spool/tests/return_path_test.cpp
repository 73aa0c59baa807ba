// The return-path threads: packets from the pipe and from the numbered
// return files written to the printer, the job deleted by a cancel packet,
// and a printer that refuses the data.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "job_context.h"
#include "launch.h"
#include "printer_setup.h"
#include "return_path.h"
#include "test_machine.h"

namespace {

// Runs the two return-path threads on packets made by hand and checks what reaches the printer
// port, whether the job survives, and which files remain. A packet is a tag byte, a four-byte
// payload size and the payload. The fixture fills a JOB_CONTEXT itself, and Released plays the
// engine's start by setting the flag and the event in it. Each test starts a thread, gives it
// data, releases it and waits for its end before looking at results. Port ends the document, so
// questions about the job have to come before it.
std::string Packet(char tag, const std::string &payload) {
  std::string p(1, tag);
  DWORD size = static_cast<DWORD>(payload.size());
  p.append(reinterpret_cast<const char *>(&size), 4);
  return p + payload;
}
// The payload is a single DWORD, which makes nine bytes in all. On the pipe a value of 1 deletes
// the job and 0 leaves it alone.
std::string EndPacket(DWORD value) {
  std::string p = "T";
  DWORD four = 4;
  p.append(reinterpret_cast<const char *>(&four), 4);
  return p.append(reinterpret_cast<const char *>(&value), 4);
}

class ReturnPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DWORD{ERROR_SUCCESS}, quiv::testing::InstallPrinter(quiv::testing::PrinterSetup()));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &printer_, &defaults));
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Returned"), nullptr, const_cast<LPWSTR>(u"RAW")};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(0u, jobId_);
    ctx_ = NewJobContext(printer_, jobId_);
    lstrcpyW(ctx_->szSpoolPath, u"C:\\WINNT\\TEMP\\KV000000.IDX");
    lstrcpyW(ctx_->szReturnBase, u"C:\\WINNT\\TEMP\\KV000000");
    // A real file stands at the spool path, so the tests can tell whether the return path keeps or
    // deletes the segment.
    machine_.WriteFile("C:\\WINNT\\TEMP\\KV000000.IDX", "segment");
    // Both events are auto-reset and start unsignalled. A signal stays until one wait takes it, so
    // Released may come before the thread begins to wait.
    ctx_->hEngineStartEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ctx_->hPipeReadyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The engine has ended (there is none): the threads read what it left.
    ctx_->hEngineProcess = nullptr;
  }
  void TearDown() override {
    // The handles are closed with no thread left to use them, as each test has waited for its own
    // thread by then.
    for (HANDLE h : {ctx_->hEngineStartEvent, ctx_->hPipeReadyEvent})
      if (h) CloseHandle(h);
    if (printer_) {
      EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
  }
  HANDLE Start(LPTHREAD_START_ROUTINE thread) {
    // The thread borrows the context through a plain pointer, so a test must wait for the thread
    // before ctx_ is destroyed. The caller closes the returned handle.
    return CreateThread(nullptr, 0, thread, new ReturnThreadStart{ctx_.get(), PipeSizesFor(nullptr, nullptr)}, 0, nullptr);
  }
  void Released() {
    // The flag is set before the event, so a thread woken by the event already finds it true.
    ctx_->bEngineStarted = TRUE;
    SetEvent(ctx_->hEngineStartEvent);
  }
  std::string Port() {
    // The document is ended first so that the capture file holds the whole job when it is read.
    EndDocPrinter(printer_);
    std::filesystem::path capture = std::filesystem::path(machine_.Root()) / "ports" / "LPT1.prn";
    std::ifstream in(capture, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool JobDeleting() {
    BYTE buffer[1024];
    DWORD needed = 0;
    // A job that GetJobW can no longer report counts as deleted, since it may be gone before its
    // deleting status can be seen.
    if (!GetJobW(printer_, jobId_, 1, buffer, sizeof buffer, &needed)) return true;
    return (reinterpret_cast<JOB_INFO_1W *>(buffer)->Status & JOB_STATUS_DELETING) != 0;
  }
  // An engine's packets on the pipe: 70000 bytes reach the printer in two
  // writes, unknown tags are skipped, the end packet ends the reading.
  void PipeJob(DWORD endValue) {
    HANDLE thread = Start(PipeReturnThread);
    // The write end is used only after this event, by which the thread has to have put it into the
    // context.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ctx_->hPipeReadyEvent, 10000));
    ASSERT_TRUE(IsHeld(ctx_->hPipeWrite));
    // The "Z" is a lone byte without a size, so the reader must skip exactly one byte to find the
    // 'P' behind it. The packet after the end packet must not show up at the port.
    std::string stream =
        Packet('D', "abc") + "Z" + Packet('P', std::string(70000, 'x')) + EndPacket(endValue) + Packet('D', "after the end");
    DWORD written = 0;
    // The whole stream of 70041 bytes is written before the release, so the wait below covers only
    // reading and forwarding.
    ASSERT_TRUE(WriteFile(ctx_->hPipeWrite, stream.data(), static_cast<DWORD>(stream.size()), &written, nullptr));
    Released();
    // The time limit turns a thread that never ends into a failed test instead of a hang.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    CloseHandle(ctx_->hPipeWrite);
    // Cleared so that the context does not keep the value of a closed handle.
    ctx_->hPipeWrite = nullptr;
  }
  bool Exists(const char16_t *path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

  quiv::testing::TestMachine machine_;
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  std::unique_ptr<JOB_CONTEXT> ctx_;
};

TEST_F(ReturnPathTest, PipePacketsReachThePrinter) {
  PipeJob(0);
  EXPECT_FALSE(JobDeleting());
  // Only the payloads arrive; tags and sizes are stripped.
  EXPECT_EQ("abc" + std::string(70000, 'x'), Port());
}

TEST_F(ReturnPathTest, ACancelPacketOnThePipeDeletesTheJob) {
  PipeJob(1);
  EXPECT_TRUE(JobDeleting());
}

TEST_F(ReturnPathTest, APipeThatNobodyWillWriteToEndsWithItsThread) {
  HANDLE thread = Start(PipeReturnThread);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ctx_->hPipeReadyEvent, 10000));
  // No engine was started: the release alone ends the thread, and the
  // write end goes with it.
  SetEvent(ctx_->hEngineStartEvent);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
  CloseHandle(thread);
  // The test does not close the write end here, since it must be gone together with the thread.
  EXPECT_FALSE(IsHeld(ctx_->hPipeWrite));
}

TEST_F(ReturnPathTest, ReturnFilesAreReadInOrderAndDeleted) {
  // Each 'P' packet but the job's first ends its file.
  machine_.WriteFile("C:\\WINNT\\TEMP\\KV000000.000", Packet('P', "header|") + Packet('P', "page 1|"));
  machine_.WriteFile("C:\\WINNT\\TEMP\\KV000000.001", Packet('P', "page 2|"));
  // The end value is 1, which on the pipe would delete the job. The "?" is an unknown tag that has
  // to be skipped.
  machine_.WriteFile("C:\\WINNT\\TEMP\\KV000000.002", Packet('D', "footer") + "?" + EndPacket(1));
  // This number does not follow 002, so the file must be deleted without its text reaching the
  // printer.
  machine_.WriteFile("C:\\WINNT\\TEMP\\KV000000.0A0", "a stray return file of the job");
  HANDLE thread = Start(FileReturnThread);
  Released();
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
  CloseHandle(thread);
  // The files' 'T' ends the return path without deleting the job.
  EXPECT_FALSE(JobDeleting());
  // The printed order follows the file numbers and, within the first file, the order of its
  // packets.
  EXPECT_EQ("header|page 1|page 2|footer", Port());
  for (const char16_t *name : {u"C:\\WINNT\\TEMP\\KV000000.000", u"C:\\WINNT\\TEMP\\KV000000.001",
                               u"C:\\WINNT\\TEMP\\KV000000.002", u"C:\\WINNT\\TEMP\\KV000000.0A0"})
    EXPECT_FALSE(Exists(name)) << std::string(name, name + std::char_traits<char16_t>::length(name));
  // After a normal end the segment stays; only the return files are removed.
  EXPECT_TRUE(Exists(u"C:\\WINNT\\TEMP\\KV000000.IDX"));
}

TEST_F(ReturnPathTest, APrinterThatRefusesTheDataEndsTheReturnPath) {
  // Writes through a handle without a document fail.
  HANDLE idle = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &idle, &defaults));
  // Only the context gets the idle handle. printer_ keeps the open document and is what TearDown
  // closes.
  ctx_->hPrinter = idle;
  machine_.WriteFile("C:\\WINNT\\TEMP\\KV000000.000", Packet('P', "header") + Packet('P', "never read"));
  HANDLE thread = Start(FileReturnThread);
  Released();
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
  CloseHandle(thread);
  // The thread writes through this handle, so it is closed only after the wait.
  ClosePrinter(idle);
  EXPECT_TRUE(ctx_->bReturnPathFailed);
  // Unlike after a normal end, a refused write takes the segment away along with the return file.
  EXPECT_FALSE(Exists(u"C:\\WINNT\\TEMP\\KV000000.IDX"));
  EXPECT_FALSE(Exists(u"C:\\WINNT\\TEMP\\KV000000.000"));
}

}  // namespace
