// Port naming by OS kind and port, the OS kinds, data-link modes and the
// trace lines with their threshold.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdarg.h>

#include <string>

#include "io_trace.h"
#include "kv_io_util.h"
#include "platform_probe.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

// Runs KVIoUtil and the trace functions against simulated Windows machines and compares results,
// rewritten buffers and error codes. A test first puts up a TestMachine, with the OS kind chosen
// through On where it matters, and only then calls the library, whose answers depend on that
// machine. The table tests build a new machine and a new KVIoUtil for each row, so no OS kind or
// error carries over from the row before. Version queries pass through a wrapper with a failure
// countdown, which one test sets to make a single query fail.
TestMachine::Options On(quiv::OsKind os) {
  TestMachine::Options options;
  options.os = os;
  return options;
}

// The library's version queries go through this (the test links with
// --wrap=GetVersionExA), so that one of them can fail.
DWORD g_failVersionQueries = 0;

}  // namespace

extern "C" BOOL WINAPI __real_GetVersionExA(LPOSVERSIONINFOA info);
// The linker sends calls of GetVersionExA here and binds the __real_ name to the system's
// function. With the counter at n the next n calls fail with ERROR_INVALID_PARAMETER; it then
// stands at 0 and calls pass through again, so no test has to reset it.
extern "C" BOOL WINAPI __wrap_GetVersionExA(LPOSVERSIONINFOA info) {
  if (g_failVersionQueries) {
    --g_failVersionQueries;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return __real_GetVersionExA(info);
}

TEST(KVIoUtilTest, OsKinds) {
  struct Case {
    quiv::OsKind os;
    // Me has no kind of its own: it is expected to report as Windows 98.
    int kind;
  } cases[] = {{quiv::OsKind::Win95, OsKind_Win95},
               {quiv::OsKind::Win98, OsKind_Win98},
               {quiv::OsKind::WinMe, OsKind_Win98},
               {quiv::OsKind::Nt4, OsKind_NT4},
               {quiv::OsKind::Win2000, OsKind_NT5}};
  for (const Case &c : cases) {
    TestMachine machine(On(c.os));
    EXPECT_EQ(KVIoUtil().GetOsKind(), c.kind) << static_cast<int>(c.os);
  }
}

TEST(KVIoUtilTest, AFailedVersionQueryIsAskedAgain) {
  TestMachine machine(On(quiv::OsKind::Nt4));
  KVIoUtil util;
  // Set after util is built, so that the failure falls on the query made by GetOsKind. That query
  // uses up the count, and the second GetOsKind below reaches the real function.
  g_failVersionQueries = 1;
  EXPECT_EQ(util.GetOsKind(), OsKind_Unknown);
  EXPECT_EQ(util.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Not kept as Win32s: the next call asks again and gets the machine's.
  EXPECT_EQ(util.GetOsKind(), OsKind_NT4);
}

// On the NT kinds the name carries the port number less one, and text after the digits is ignored:
// "LPT12x" gives 11, while "LPT" and "LPT0" both give -1. On 9x every LPT port shares one name. A
// USB port keeps its case but has slashes and spaces turned into underscores. Where the OS kind
// takes no USB port the buffer keeps the port name; a malformed port empties it.
TEST(KVIoUtilTest, DeviceNamesByOsKindAndPort) {
  struct Case {
    quiv::OsKind os;
    const char *port;
    // TRUE asks for the driver file's full path in the system folder instead of the bare device
    // name.
    BOOL fullPath;
    const char *name;  // what the buffer holds afterwards
    DWORD error;
  } cases[] = {
      {quiv::OsKind::Win95, "LPT1", FALSE, "\\\\.\\Dravn00", 0},
      {quiv::OsKind::Win95, "LPT3", FALSE, "\\\\.\\Dravn00", 0},
      {quiv::OsKind::Win98, "lpt2:", TRUE, "\\\\.\\C:\\WINDOWS\\SYSTEM\\VMM32\\Dravn00.vxd", 0},
      {quiv::OsKind::Win95, "USB/M/S1", FALSE, "USB/M/S1", ERROR_INVALID_PARAMETER},
      {quiv::OsKind::Win98, "USB/MODEL X/SERIAL1", FALSE, "\\\\.\\USB_MODEL_X_SERIAL1_KVProtocol", 0},
      {quiv::OsKind::Win98, "USB/m/s", FALSE, "\\\\.\\USB_m_s_KVProtocol", 0},
      {quiv::OsKind::Nt4, "LPT1", FALSE, "\\\\.\\KVProtocol0", 0},
      {quiv::OsKind::Nt4, "lpt2:", FALSE, "\\\\.\\KVProtocol1", 0},
      {quiv::OsKind::Nt4, "USB/M/S1", FALSE, "USB/M/S1", ERROR_INVALID_PARAMETER},
      {quiv::OsKind::Win2000, "LPT", FALSE, "\\\\.\\KVProtocol-1", 0},
      {quiv::OsKind::Win2000, "LPT0", FALSE, "\\\\.\\KVProtocol-1", 0},
      {quiv::OsKind::Win2000, "LPT12x", FALSE, "\\\\.\\KVProtocol11", 0},
      {quiv::OsKind::Win2000, "USB/M/S1", FALSE, "\\\\.\\USB_M_S1_KVProtocol", 0},
      // A number with more digits than fit names no port.
      {quiv::OsKind::Win2000, "LPT99999999999", FALSE, "", ERROR_INVALID_PARAMETER},
      // A USB name from a device that would step out of the device names.
      {quiv::OsKind::Win2000, "USB/..\\..\\x/S", FALSE, "", ERROR_INVALID_PARAMETER},
      {quiv::OsKind::Win2000, "USB/M:/S", FALSE, "", ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    TestMachine machine(On(c.os));
    KVIoUtil util;
    char buffer[512];
    // One buffer serves both ways: the port goes in and the device name replaces it.
    strcpy(buffer, c.port);
    // The caller's pointer comes back on failure too, so only the buffer and GetError tell the
    // outcome.
    EXPECT_EQ(util.GetProtocolCreateName(buffer, sizeof buffer, c.fullPath), buffer);
    EXPECT_STREQ(buffer, c.name) << c.port << " on " << static_cast<int>(c.os);
    EXPECT_EQ(util.GetError(), c.error) << c.port;
  }
}

TEST(KVIoUtilTest, BuffersThatDoNotFit) {
  TestMachine machine(On(quiv::OsKind::Nt4));
  {
    // An LPT port on NT 3.51's kind, a short buffer: emptied, 87.
    KVIoUtil util;
    // The name would need just 16 bytes with its NUL, so it is the buffer's size of 127 that is
    // refused, not the length of the result.
    char small[127] = "LPT1";
    util.GetProtocolCreateName(small, sizeof small, FALSE);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(util.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(util.GetProtocolCreateName(static_cast<LPSTR>(nullptr), 512, FALSE), nullptr);
  }
  {
    // The wide form: the answer does not fit the caller's buffer.
    TestMachine w98(On(quiv::OsKind::Win98));
    KVIoUtil util;
    WCHAR wide[128];
    // The port is 4 + 110 + 2 = 116 characters and fits with its NUL. The device name adds 4 in
    // front and 11 behind, which makes 131 and exceeds the 128 of the buffer.
    std::u16string port = u"USB/" + std::u16string(110, u'M') + u"/S";
    memcpy(wide, port.c_str(), (port.size() + 1) * sizeof(WCHAR));
    util.GetProtocolCreateName(wide, 128, FALSE);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(util.GetError(), static_cast<DWORD>(ERROR_INTERNAL_ERROR));
    KVIoUtil fits;
    // Ten bytes are the four characters and the NUL at two bytes each.
    memcpy(wide, u"LPT1", 10);
    fits.GetProtocolCreateName(wide, 128, FALSE);
    EXPECT_EQ(std::u16string(wide), u"\\\\.\\Dravn00");
    EXPECT_EQ(fits.GetError(), 0u);
  }
}

TEST(KVIoUtilTest, DataLinkModesOnWindows2000Only) {
  struct Case {
    quiv::OsKind os;
    // On Windows 2000 a mode becomes a flag value, such as 5 to 16 or 8 to 1024, and 3, 7 and 9
    // become 0. Mode 10 is refused and stays as it was. The other kinds tested accept the mode and
    // leave it unchanged.
    DWORD in, out;
    BOOL result;
  } cases[] = {
      {quiv::OsKind::Win2000, 2, 2, TRUE},    {quiv::OsKind::Win2000, 3, 0, TRUE},   {quiv::OsKind::Win2000, 4, 4, TRUE},
      {quiv::OsKind::Win2000, 5, 16, TRUE},   {quiv::OsKind::Win2000, 6, 256, TRUE}, {quiv::OsKind::Win2000, 7, 0, TRUE},
      {quiv::OsKind::Win2000, 8, 1024, TRUE}, {quiv::OsKind::Win2000, 9, 0, TRUE},   {quiv::OsKind::Win2000, 11, 128, TRUE},
      {quiv::OsKind::Win2000, 10, 10, FALSE}, {quiv::OsKind::Nt4, 5, 5, TRUE},       {quiv::OsKind::Win98, 8, 8, TRUE}};
  for (const Case &c : cases) {
    TestMachine machine(On(c.os));
    // The call rewrites the mode in place, so it gets a copy and the table row stays intact.
    DWORD value = c.in;
    EXPECT_EQ(KVIoUtil().MapDataLinkMode(&value), c.result) << c.in;
    EXPECT_EQ(value, c.out) << c.in;
  }
}

TEST(KVIoUtilTest, PortKinds) {
  TestMachine machine;
  KVIoUtil util;
  // A port counts as LPT when it starts with those three letters in either case, with or without a
  // number. The letters further inside a name do not count, and null is no LPT port.
  EXPECT_TRUE(util.IsPortLPT("lpt1"));
  EXPECT_TRUE(util.IsPortLPT("LPT"));
  EXPECT_FALSE(util.IsPortLPT("LP"));
  EXPECT_FALSE(util.IsPortLPT("USB/LPT/1"));
  EXPECT_FALSE(util.IsPortLPT(nullptr));
  EXPECT_TRUE(util.IsPortLPTW(u"Lpt2:"));
  EXPECT_FALSE(util.IsPortLPTW(u"COM1"));
}

namespace {

// Turns its variable arguments into the va_list that IoTraceWithThreshold takes, so that a test
// can choose the threshold; IoTrace itself takes none.
void TraceAt(BYTE threshold, BYTE level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  IoTraceWithThreshold(threshold, level, format, args);
  va_end(args);
}

}  // namespace

TEST(IoTraceTest, TheThresholdDecidesAndLinesEndOnce) {
  TestMachine machine;
  quiv::testing::DebugOutputCapture capture;
  // The deliverables' threshold: nothing at all.
  IoTrace(IoTraceLevel_Error, "***%s***", "lost");
  EXPECT_TRUE(capture.Lines().empty());
  TraceAt(4, IoTraceLevel_Flow, "KVIoUtil::Map_NT4_LPT()");
  TraceAt(4, IoTraceLevel_Info, "Attempting to Start Service:%s\n", "dravn00.sys");
  // Flow passes at threshold 4 but not at 2, so this call adds no line and three remain of the
  // four.
  TraceAt(2, IoTraceLevel_Flow, "not written");
  TraceAt(1, IoTraceLevel_Error, "%s", std::string(300, 'x').c_str());
  // ASSERT rather than EXPECT: with fewer lines the indexing below would run past the end.
  ASSERT_EQ(capture.Lines().size(), 3u);
  EXPECT_EQ(capture.Lines()[0], "KVIoUtil::Map_NT4_LPT()\n");
  EXPECT_EQ(capture.Lines()[1], "Attempting to Start Service:dravn00.sys\n");
  // Cut to the 252-byte line with its newline and zero.
  EXPECT_EQ(capture.Lines()[2], std::string(250, 'x') + "\n");
}
