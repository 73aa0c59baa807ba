// The C runtime's file functions on Windows paths: this test links as the
// system's programs do, so that its fopen, remove and rename are the
// platform's.
#include <direct.h>
#include <io.h>
#include <windows.h>

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "test_machine.h"

// GoogleTest brings the host's <sys/stat.h>, whose macros rename st_mtime
// and its kin; this test reads the Windows record.
#undef st_atime
#undef st_mtime
#undef st_ctime

using quiv::testing::TestMachine;

namespace {

TEST(StdioTest, TextModeWritesAndReadsCrLf) {
  TestMachine machine;
  FILE *f = fopen("C:\\WINNT\\TEMP\\qlxglue00.log", "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "\n**** %s ****\n", "Logging Enabled");
  fputs("line 2\n", f);
  fclose(f);
  EXPECT_EQ(machine.ReadFile("C:\\WINNT\\TEMP\\qlxglue00.log"), "\r\n**** Logging Enabled ****\r\nline 2\r\n");

  f = fopen("c:\\winnt\\temp\\QLXGLUE00.LOG", "a");
  ASSERT_NE(f, nullptr);
  fprintf(f, "appended\n");
  fclose(f);

  f = fopen("C:\\WINNT\\TEMP\\qlxglue00.log", "r");
  ASSERT_NE(f, nullptr);
  char line[128];
  std::string text;
  while (fgets(line, sizeof line, f)) text += line;
  EXPECT_EQ(text, "\n**** Logging Enabled ****\nline 2\nappended\n");
  // Positions are those of the file.
  EXPECT_EQ(ftell(f), 47);
  fclose(f);

  // A lone CR stays, also at the end.
  machine.WriteFile("C:\\cr.txt", "a\rb\r\n\r");
  f = fopen("C:\\cr.txt", "rt");
  ASSERT_NE(f, nullptr);
  char buffer[16];
  size_t n = fread(buffer, 1, sizeof buffer, f);
  EXPECT_EQ(std::string(buffer, n), "a\rb\n\r");
  fclose(f);
}

TEST(StdioTest, BinaryModeAndSeeking) {
  TestMachine machine;
  machine.WriteFile("C:\\WINNT\\INF\\oem1.inf", "[Version]\r\nSignature=x\r\n");
  FILE *f = fopen("C:\\WINNT\\INF\\OEM1.INF", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
  long size = ftell(f);
  EXPECT_EQ(size, 24);
  ASSERT_EQ(fseek(f, 11, SEEK_SET), 0);
  char buffer[32];
  size_t n = fread(buffer, 1, sizeof buffer, f);
  EXPECT_EQ(std::string(buffer, n), "Signature=x\r\n");
  fclose(f);

  f = _wfopen(u"C:\\Данные.bin", u"w+b");
  ASSERT_NE(f, nullptr);
  fwrite("a\nb", 1, 3, f);
  fclose(f);
  EXPECT_EQ(machine.ReadFile("C:\\Данные.bin"), "a\nb");
}

TEST(StdioTest, Errors) {
  TestMachine machine;
  machine.WriteFile("C:\\ro.txt", "x");
  SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY);
  struct Case {
    const char *name;
    const char *mode;
    int error;
  } cases[] = {
      {"C:\\nosuch.txt", "r", ENOENT}, {"C:\\nosuch\\x.txt", "w", ENOENT}, {"C:\\ro.txt", "w", EACCES},
      {"C:\\ro.txt", "a", EACCES},     {"C:\\WINNT", "r", EACCES},         {"C:\\x.txt", "q", EINVAL},
  };
  for (const Case &c : cases) {
    errno = 0;
    EXPECT_EQ(fopen(c.name, c.mode), nullptr) << c.name << " " << c.mode;
    EXPECT_EQ(errno, c.error) << c.name << " " << c.mode;
  }
  FILE *f = fopen("C:\\ro.txt", "r");
  EXPECT_NE(f, nullptr);
  fclose(f);
}

TEST(StdioTest, ShareModesOfOtherHandlesApply) {
  TestMachine machine;
  machine.WriteFile("C:\\locked.txt", "x");
  HANDLE h = CreateFileA("C:\\locked.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  errno = 0;
  EXPECT_EQ(fopen("C:\\locked.txt", "r"), nullptr);
  EXPECT_EQ(errno, EACCES);
  CloseHandle(h);
  FILE *f = fopen("C:\\locked.txt", "r");
  ASSERT_NE(f, nullptr);
  // While the runtime has it open for reading, an exclusive open fails.
  h = CreateFileA("C:\\locked.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  fclose(f);
}

TEST(StdioTest, NamesFunctions) {
  TestMachine machine;
  machine.WriteFile("C:\\a.txt", "a");
  machine.WriteFile("C:\\b.txt", "b");
  EXPECT_EQ(_access("c:\\A.TXT", 0), 0);
  EXPECT_EQ(_access("C:\\a.txt", 6), 0);
  EXPECT_EQ(_access("C:\\nosuch", 0), -1);
  EXPECT_EQ(errno, ENOENT);
  SetFileAttributesA("C:\\b.txt", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(_access("C:\\b.txt", 2), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_access("C:\\b.txt", 4), 0);

  struct _stat st;
  ASSERT_EQ(_stat("C:\\a.txt", &st), 0);
  EXPECT_EQ(st.st_size, 1);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
  EXPECT_TRUE(st.st_mode & _S_IWRITE);
  EXPECT_EQ(st.st_dev, 2u);
  EXPECT_GT(st.st_mtime, 0);
  ASSERT_EQ(_stat("C:\\b.txt", &st), 0);
  EXPECT_FALSE(st.st_mode & _S_IWRITE);
  ASSERT_EQ(_stat("C:\\WINNT", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  EXPECT_EQ(_stat("C:\\nosuch", &st), -1);
  EXPECT_EQ(errno, ENOENT);

  EXPECT_EQ(_mkdir("C:\\newdir"), 0);
  EXPECT_EQ(_mkdir("C:\\newdir"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(rename("C:\\a.txt", "C:\\newdir\\a2.txt"), 0);
  EXPECT_EQ(machine.ReadFile("C:\\newdir\\a2.txt"), "a");
  SetFileAttributesA("C:\\b.txt", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(rename("C:\\b.txt", "C:\\newdir\\a2.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(remove("C:\\newdir\\a2.txt"), 0);
  EXPECT_EQ(_unlink("C:\\b.txt"), 0);
  EXPECT_EQ(remove("C:\\b.txt"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(remove("C:\\newdir"), -1);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
