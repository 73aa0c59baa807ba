// ReadFile, WriteFile and the other calls on an open file handle.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quiv/kernel/clock.h"

#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

HANDLE Open(const char *name, DWORD access, DWORD disposition = OPEN_EXISTING) {
  return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
}

TEST(FileIoTest, ReadsWritesAndChecksAccess) {
  TestMachine machine;
  HANDLE w = Open("C:\\io.txt", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD n = 99;
  ASSERT_TRUE(WriteFile(w, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_TRUE(WriteFile(w, "", 0, &n, nullptr));
  EXPECT_EQ(n, 0u);
  char b[32];
  n = 99;
  EXPECT_FALSE(ReadFile(w, b, 2, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(n, 0u);
  CloseHandle(w);

  HANDLE r = Open("C:\\io.txt", GENERIC_READ);
  n = 99;
  EXPECT_FALSE(WriteFile(r, "ab", 2, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(ReadFile(r, b, 5, &n, nullptr));
  EXPECT_EQ(std::string(b, n), "hello");
  ASSERT_TRUE(ReadFile(r, b, sizeof b, &n, nullptr));
  EXPECT_EQ(std::string(b, n), " world");
  // At the end: success with nothing read.
  ASSERT_TRUE(ReadFile(r, b, sizeof b, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(r);

  // Access 0 is enough for sizes and times, not for data.
  HANDLE z = Open("C:\\io.txt", 0);
  EXPECT_FALSE(ReadFile(z, b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFileSize(z, nullptr), 11u);
  FILETIME t;
  EXPECT_TRUE(GetFileTime(z, nullptr, nullptr, &t));
  EXPECT_FALSE(SetFileTime(z, nullptr, nullptr, &t));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(z);
}

TEST(FileIoTest, BadHandlesFail) {
  TestMachine machine;
  HANDLE bogus = reinterpret_cast<HANDLE>(0x1234);
  char b;
  DWORD n = 5;
  EXPECT_FALSE(ReadFile(bogus, &b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, &b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A handle to something that is no file, pipe or device.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  n = 5;
  EXPECT_FALSE(ReadFile(event, &b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WriteFile(event, &b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(event);
  SetLastError(0);
  EXPECT_EQ(GetFileType(bogus), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(bogus, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SetFilePointer(bogus, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileIoTest, FileTypeOfAFile) {
  TestMachine machine;
  HANDLE h = Open("C:\\t.txt", GENERIC_READ, CREATE_ALWAYS);
  EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));
  CloseHandle(h);
}

struct SeekCase {
  LONG distance;
  bool useHigh;
  LONG high;
  DWORD method;
  DWORD result;
  DWORD error;        // 1234: left as it was
  LONG highAfter;     // when useHigh
  LONGLONG position;  // file pointer afterwards
};

class SeekTest : public ::testing::TestWithParam<SeekCase> {};

// The file holds 10 bytes and its pointer starts at 3.
TEST_P(SeekTest, MovesThePointer) {
  TestMachine machine;
  machine.WriteFile("C:\\p.txt", "0123456789");
  HANDLE h = Open("C:\\p.txt", GENERIC_READ | GENERIC_WRITE);
  ASSERT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  const SeekCase &c = GetParam();
  LONG high = c.high;
  SetLastError(1234);
  EXPECT_EQ(SetFilePointer(h, c.distance, c.useHigh ? &high : nullptr, c.method), c.result);
  EXPECT_EQ(GetLastError(), c.error);
  if (c.useHigh) {
    EXPECT_EQ(high, c.highAfter);
  }
  LARGE_INTEGER zero, now;
  zero.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(h, zero, &now, FILE_CURRENT));
  EXPECT_EQ(now.QuadPart, c.position);
  CloseHandle(h);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SeekTest,
    ::testing::Values(SeekCase{5, false, 0, FILE_BEGIN, 5, 1234, 0, 5}, SeekCase{2, false, 0, FILE_CURRENT, 5, 1234, 0, 5},
                      SeekCase{-1, false, 0, FILE_END, 9, 1234, 0, 9}, SeekCase{20, false, 0, FILE_END, 30, 1234, 0, 30},
                      SeekCase{-5, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0, 3},
                      SeekCase{-1, false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0, 3},
                      SeekCase{0, false, 0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, 0, 3},
                      // With the high part, -1 is 0xFFFFFFFF: a real position, told by NO_ERROR.
                      SeekCase{-1, true, 0, FILE_BEGIN, 0xFFFFFFFF, NO_ERROR, 0, 0xFFFFFFFFll},
                      SeekCase{5, true, 1, FILE_BEGIN, 5, 1234, 1, 0x100000005ll},
                      SeekCase{-1, true, -1, FILE_END, 9, 1234, 0, 9},
                      SeekCase{-11, true, -1, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, -1, 3}));

TEST(FileIoTest, SetEndOfFileAndSizes) {
  TestMachine machine;
  machine.WriteFile("C:\\e.txt", "0123456789");
  HANDLE h = Open("C:\\e.txt", GENERIC_READ | GENERIC_WRITE);
  ASSERT_EQ(SetFilePointer(h, 30, nullptr, FILE_BEGIN), 30u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 30u);
  SetFilePointer(h, 4, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 4u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 4);
  // Writing past the end fills the gap with zeros.
  SetFilePointer(h, 6, nullptr, FILE_BEGIN);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  ASSERT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  EXPECT_EQ(machine.ReadFile("C:\\e.txt"), std::string("0123\0\0x", 7));
}

TEST(FileIoTest, OverlappedOffsetsReadAndWriteThere) {
  TestMachine machine;
  machine.WriteFile("C:\\o.txt", "0123456789");
  HANDLE h = Open("C:\\o.txt", GENERIC_READ | GENERIC_WRITE);
  OVERLAPPED at = {};
  at.Offset = 6;
  char b[8];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, b, 2, &n, &at));
  EXPECT_EQ(std::string(b, n), "67");
  EXPECT_EQ(at.InternalHigh, 2u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 8u);
  at.Offset = 1;
  ASSERT_TRUE(WriteFile(h, "AB", 2, &n, &at));
  CloseHandle(h);
  EXPECT_EQ(machine.ReadFile("C:\\o.txt"), "0AB3456789");
}

TEST(FileIoTest, TimesAndInformation) {
  TestMachine machine;
  HANDLE h = Open("C:\\times.txt", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  SYSTEMTIME st = {2001, 3, 0, 4, 5, 6, 8, 0};
  FILETIME written, accessed;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &written));
  st.wYear = 2002;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &accessed));
  ASSERT_TRUE(SetFileTime(h, nullptr, &accessed, &written));
  FILETIME w2, a2;
  ASSERT_TRUE(GetFileTime(h, nullptr, &a2, &w2));
  EXPECT_EQ(CompareFileTime(&w2, &written), 0);
  EXPECT_EQ(CompareFileTime(&a2, &accessed), 0);
  // Null and zero times leave a time as it is.
  FILETIME zero = {0, 0};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &zero));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &w2));
  EXPECT_EQ(CompareFileTime(&w2, &written), 0);
  DWORD n;
  WriteFile(h, "abc", 3, &n, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(info.nFileSizeLow, 3u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(info.dwVolumeSerialNumber, serial);
  CloseHandle(h);
}

// Reads and writes move the last-access time, through a handle and
// through the runtime's streams alike; opening and closing alone does not.
TEST(FileIoTest, ReadsAndWritesMoveTheLastAccessTime) {
  TestMachine machine;
  const char kName[] = "C:\\access.txt";
  struct Case {
    const char *what;
    std::function<void()> use;
    bool moves;
  } cases[] = {
      {"open and close", [&] { CloseHandle(Open(kName, GENERIC_READ | GENERIC_WRITE)); }, false},
      {"ReadFile",
       [&] {
         HANDLE h = Open(kName, GENERIC_READ);
         char buffer[4];
         DWORD n = 0;
         EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
         CloseHandle(h);
       },
       true},
      {"WriteFile",
       [&] {
         HANDLE h = Open(kName, GENERIC_WRITE);
         DWORD n = 0;
         EXPECT_TRUE(WriteFile(h, "xy", 2, &n, nullptr));
         CloseHandle(h);
       },
       true},
      {"fgets in text mode",
       [&] {
         FILE *f = fopen(kName, "r");
         char line[16];
         EXPECT_NE(fgets(line, sizeof line, f), nullptr);
         fclose(f);
       },
       true},
      {"fputs in text mode",
       [&] {
         FILE *f = fopen(kName, "a");
         EXPECT_GE(fputs("line\n", f), 0);
         fflush(f);
         fclose(f);
       },
       true},
      {"fread in binary mode",
       [&] {
         FILE *f = fopen(kName, "rb");
         char buffer[4];
         EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), sizeof buffer);
         fclose(f);
       },
       true},
      {"fwrite in binary mode",
       [&] {
         FILE *f = fopen(kName, "r+b");
         EXPECT_EQ(fwrite("ab", 1, 2, f), 2u);
         fclose(f);
       },
       true},
  };
  SYSTEMTIME st = {2002, 3, 0, 4, 5, 6, 8, 0};
  FILETIME old;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &old));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE h = Open(kName, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "some text\r\n", 11, &n, nullptr));
    ASSERT_TRUE(SetFileTime(h, nullptr, &old, nullptr));
    CloseHandle(h);
    // File times come from the host's coarse clock: a second of slack.
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    before = quiv::FileTimeFromValue(quiv::FileTimeValue(before) - 10000000);
    c.use();
    FILETIME accessed = {};
    h = Open(kName, GENERIC_READ);
    ASSERT_TRUE(GetFileTime(h, nullptr, &accessed, nullptr));
    CloseHandle(h);
    if (c.moves) {
      EXPECT_GE(CompareFileTime(&accessed, &before), 0);
    } else {
      EXPECT_EQ(CompareFileTime(&accessed, &old), 0);
    }
  }
}

}  // namespace
