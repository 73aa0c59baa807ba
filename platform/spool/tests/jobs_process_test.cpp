// Jobs across processes: a RAW job that spooljob.exe writes is listed,
// paused, resumed and cancelled from this process, and a printing process
// killed in the middle of its job leaves the job marked and deletable.

#include "module_fixtures.h"
#include "spool_fixture.h"

namespace {

using namespace spool_fixture;

class JobProcessTest : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    Install();
    quiv::testing::InstallProgram(machine_, "spooljob.exe", "C:\\Tools\\spooljob.exe");
    written_ = CreateEventW(nullptr, TRUE, FALSE, u"SpoolJobWritten");
    go_ = CreateEventW(nullptr, TRUE, FALSE, u"SpoolJobGo");
    printer_ = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  }
  void TearDown() override {
    if (process_) {
      TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
    ClosePrinter(printer_);
    CloseHandle(written_);
    CloseHandle(go_);
  }

  // Starts spooljob.exe and waits until it has written its first part.
  void StartWriter(const char16_t *arguments) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::u16string line = std::u16string(u"C:\\Tools\\spooljob.exe \"Tintline 460\" ") + arguments;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << GetLastError();
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(written_, 20000));
  }
  DWORD WriterExit() {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process_, 20000));
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return code;
  }

  // The queue's one job.
  JOB_INFO_2W OnlyJob(std::vector<BYTE> *buffer) {
    DWORD needed = 0, count = 0;
    EnumJobsW(printer_, 0, 10, 2, nullptr, 0, &needed, &count);
    buffer->assign(needed + 1, 0);
    EXPECT_TRUE(EnumJobsW(printer_, 0, 10, 2, buffer->data(), needed, &needed, &count));
    EXPECT_EQ(1u, count);
    return count ? *reinterpret_cast<JOB_INFO_2W *>(buffer->data()) : JOB_INFO_2W{};
  }
  DWORD QueueLength() {
    DWORD needed = 0, count = 0;
    EnumJobsW(printer_, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    EnumJobsW(printer_, 0, 10, 1, buffer.data(), needed, &needed, &count);
    return count;
  }

  HANDLE written_ = nullptr, go_ = nullptr, printer_ = nullptr, process_ = nullptr;
};

TEST_F(JobProcessTest, AnotherProcessListsPausesAndResumesTheJob) {
  StartWriter(u"first");
  std::vector<BYTE> buffer;
  JOB_INFO_2W job = OnlyJob(&buffer);
  EXPECT_EQ(u"Multi-process job", std::u16string(job.pDocument));
  EXPECT_EQ(DWORD{JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING}, job.Status);
  EXPECT_EQ("first", PortCapture());
  ASSERT_TRUE(SetJobW(printer_, job.JobId, 0, nullptr, JOB_CONTROL_PAUSE));
  SetEvent(go_);
  ASSERT_EQ(0u, WriterExit());
  // The writer's second part waits with the paused job.
  job = OnlyJob(&buffer);
  EXPECT_EQ(DWORD{JOB_STATUS_PAUSED}, job.Status);
  EXPECT_EQ(10u, job.Size);
  EXPECT_EQ("first", PortCapture());
  ASSERT_TRUE(SetJobW(printer_, job.JobId, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_EQ("first+more", PortCapture());
  EXPECT_EQ(0u, QueueLength());
}

TEST_F(JobProcessTest, AnotherProcessCancelsTheJob) {
  StartWriter(u"doomed");
  std::vector<BYTE> buffer;
  JOB_INFO_2W job = OnlyJob(&buffer);
  ASSERT_TRUE(SetJobW(printer_, job.JobId, 0, nullptr, JOB_CONTROL_CANCEL));
  SetEvent(go_);
  EXPECT_EQ(2u, WriterExit());  // its next write fails
  EXPECT_EQ(0u, QueueLength());
  EXPECT_EQ("doomed", PortCapture());
}

TEST_F(JobProcessTest, AKilledWriterLeavesItsJobMarkedAndDeletable) {
  // Once straight to the port, once into the spool file of a paused printer.
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "spooled" : "printing");
    ASSERT_TRUE(SetPrinterW(printer_, 0, nullptr, paused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME));
    ResetEvent(written_);
    StartWriter(u"partial --hang");
    ASSERT_TRUE(TerminateProcess(process_, 9));
    EXPECT_EQ(9u, WriterExit());
    std::vector<BYTE> buffer;
    JOB_INFO_2W job = OnlyJob(&buffer);
    EXPECT_EQ(DWORD{JOB_STATUS_ERROR}, job.Status);
    // Its part never prints as a whole job, not even after a restart.
    EXPECT_FALSE(SetJobW(printer_, job.JobId, 0, nullptr, JOB_CONTROL_RESTART));
    EXPECT_EQ(DWORD{ERROR_INVALID_PRINTER_STATE}, GetLastError());
    ASSERT_TRUE(SetPrinterW(printer_, 0, nullptr, PRINTER_CONTROL_RESUME));
    EXPECT_EQ("partial", PortCapture());
    ASSERT_TRUE(SetJobW(printer_, job.JobId, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_EQ(0u, QueueLength());
  }
  // The port is free again for the next job.
  ResetEvent(written_);
  ResetEvent(go_);
  StartWriter(u"|next");
  SetEvent(go_);
  EXPECT_EQ(0u, WriterExit());
  EXPECT_EQ("partial|next+more", PortCapture());
}

}  // namespace
