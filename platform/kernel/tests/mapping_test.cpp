// File mapping: mappings of files and of memory, named mappings, views.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "child_programs.h"
#include "test_machine.h"

using quiv::testing::FinishChild;
using quiv::testing::InstallProgram;
using quiv::testing::RunChild;
using quiv::testing::StartChild;
using quiv::testing::TestMachine;

namespace {

HANDLE OpenFile(const char16_t *path, DWORD access, DWORD disposition = OPEN_EXISTING) {
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
}

class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteFile("C:\\data\\eight.bin", "abcdefgh");
    machine_.WriteFile("C:\\data\\empty.bin", "");
  }
  TestMachine machine_;
};

TEST_F(MappingTest, CreateErrors) {
  HANDLE rw = OpenFile(u"C:\\data\\eight.bin", GENERIC_READ | GENERIC_WRITE);
  HANDLE ro = OpenFile(u"C:\\data\\eight.bin", GENERIC_READ);
  HANDLE empty = OpenFile(u"C:\\data\\empty.bin", GENERIC_READ | GENERIC_WRITE);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  struct Case {
    const char *what;
    HANDLE file;
    DWORD protect;
    DWORD size;
    DWORD error;
  };
  const Case cases[] = {
      {"empty file, whole size", empty, PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {"read-only beyond the file", rw, PAGE_READONLY, 100, ERROR_NOT_ENOUGH_MEMORY},
      {"memory of size 0", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {"bad protection", rw, 0x1234, 0, ERROR_INVALID_PARAMETER},
      {"writable over a read-only handle", ro, PAGE_READWRITE, 0, ERROR_ACCESS_DENIED},
      {"not a file", event, PAGE_READONLY, 0, ERROR_INVALID_HANDLE},
      {"bogus handle", reinterpret_cast<HANDLE>(0x1234), PAGE_READONLY, 0, ERROR_INVALID_HANDLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  for (HANDLE h : {rw, ro, empty, event}) CloseHandle(h);
}

TEST_F(MappingTest, ViewsOfAFile) {
  HANDLE file = OpenFile(u"C:\\data\\eight.bin", GENERIC_READ);
  SetLastError(0xdead);
  HANDLE m = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(file);  // the mapping keeps the file
  auto *view = static_cast<const char *>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 8), "abcdefgh");
  struct Case {
    const char *what;
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  };
  const Case cases[] = {
      {"write on read-only", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"beyond the mapping", FILE_MAP_READ, 0, 100, ERROR_ACCESS_DENIED},
      {"offset not aligned", FILE_MAP_READ, 3, 2, ERROR_MAPPED_ALIGNMENT},
      {"offset beyond", FILE_MAP_READ, 65536, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(m, c.access, 0, c.offset, c.bytes), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(m);
  EXPECT_EQ(view[7], 'h');  // the view keeps the mapping
  EXPECT_TRUE(UnmapViewOfFile(view));
  SetLastError(0);
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(MappingTest, WritableMappingGrowsAndWritesTheFile) {
  HANDLE file = OpenFile(u"C:\\data\\eight.bin", GENERIC_READ | GENERIC_WRITE);
  HANDLE m = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), 100u);
  auto *view = static_cast<char *>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  memcpy(view + 90, "written", 7);
  EXPECT_TRUE(FlushViewOfFile(view + 90, 7));
  EXPECT_TRUE(UnmapViewOfFile(view));
  CloseHandle(m);
  CloseHandle(file);
  EXPECT_EQ(machine_.ReadFile("C:\\data\\eight.bin").substr(90, 7), "written");
}

TEST_F(MappingTest, NamedMemoryMappings) {
  SetLastError(0xdead);
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Shared.Map");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  auto *view = static_cast<char *>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  strcpy(view, "shared!");
  // A second create opens it, with its own size.
  HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, u"Shared.Map");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 8192), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE opened = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Shared.Map");
  ASSERT_NE(opened, nullptr);
  auto *seen = static_cast<const char *>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
  EXPECT_STREQ(seen, "shared!");
  SetLastError(0);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Shared.Map"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"No.Map"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Another process of the machine sees the same memory.
  InstallProgram(machine_, "quivkid.exe", "C:\\apps\\quivkid.exe");
  EXPECT_EQ(RunChild(u"C:\\apps\\quivkid.exe mapping Shared.Map").output, "shared!");
  UnmapViewOfFile(view);
  UnmapViewOfFile(seen);
  for (HANDLE h : {m, again, opened}) CloseHandle(h);
}

TEST_F(MappingTest, MappingAFileAnotherProcessIsStillWriting) {
  InstallProgram(machine_, "quivkid.exe", "C:\\apps\\quivkid.exe");
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"Appended");
  HANDLE next = CreateEventW(nullptr, FALSE, FALSE, u"Next");
  PROCESS_INFORMATION writer = StartChild(u"C:\\apps\\quivkid.exe append C:\\data\\log.txt Appended Next 3");
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    expected += "line " + std::to_string(i) + "\n";
    // Each time a new mapping of what the file holds now.
    HANDLE file = OpenFile(u"C:\\data\\log.txt", GENERIC_READ);
    HANDLE m = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    auto *view = static_cast<const char *>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), expected.size());
    EXPECT_EQ(std::string(view, expected.size()), expected);
    UnmapViewOfFile(view);
    CloseHandle(m);
    CloseHandle(file);
    SetEvent(next);
  }
  EXPECT_EQ(FinishChild(writer), 0u);
  CloseHandle(ready);
  CloseHandle(next);
}

}  // namespace
