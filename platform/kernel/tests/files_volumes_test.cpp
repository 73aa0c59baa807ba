// Drives, free space and volume information.

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>

#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

TEST(DriveTest, TypesAndLogicalDrives) {
  TestMachine machine;
  machine.WriteFile("C:\\ofiles3\\x", "");
  struct Case {
    const char *root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},       {"C:", DRIVE_FIXED},         {"c:\\ofiles3\\", DRIVE_FIXED},
      {"Q:\\", DRIVE_NO_ROOT_DIR}, {"junk", DRIVE_NO_ROOT_DIR}, {"Z:\\", DRIVE_FIXED},
  };
  for (const Case &c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << c.root;
  EXPECT_EQ(GetDriveTypeA(nullptr), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 25));
  std::filesystem::create_directories(machine.Root() + "/drive_d");
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 25));
  EXPECT_EQ(GetDriveTypeW(u"D:\\"), static_cast<UINT>(DRIVE_FIXED));
}

TEST(DiskSpaceTest, ReportsTheHostFileSystem) {
  TestMachine machine;
  struct statvfs vfs;
  ASSERT_EQ(statvfs(machine.Root().c_str(), &vfs), 0);
  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(bytes, 512u);
  uint64_t total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
  EXPECT_EQ(uint64_t(clusters) * sectors * bytes / (1 << 20), total / (1 << 20));
  EXPECT_TRUE(GetDiskFreeSpaceA(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  ULARGE_INTEGER available, totalBytes, freeBytes;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\WINNT", &available, &totalBytes, &freeBytes));
  EXPECT_EQ(totalBytes.QuadPart, total);
  EXPECT_LE(available.QuadPart, freeBytes.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\nosuchdir\\", &available, &totalBytes, &freeBytes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &available, &totalBytes, &freeBytes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(DiskSpaceTest, NineXReportsAtMostTwoGigabytes) {
  TestMachine::Options options;
  options.os = quiv::OsKind::Win98;
  TestMachine machine(options);
  DWORD sectors, bytes, freeClusters, clusters;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_LE(uint64_t(clusters) * sectors * bytes, 2147450880ull);
  EXPECT_LE(freeClusters, clusters);
}

TEST(VolumeTest, Information) {
  TestMachine machine;
  machine.WriteFile("C:\\ofiles3\\x", "");
  char name[64] = "junk", fs[64];
  DWORD serial = 0, component = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("C:\\", name, sizeof name, &serial, &component, &flags, fs, sizeof fs));
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(fs, "NTFS");
  EXPECT_EQ(component, 255u);
  EXPECT_TRUE(flags & FS_CASE_IS_PRESERVED);
  DWORD again = 0;
  ASSERT_TRUE(GetVolumeInformationA(nullptr, nullptr, 0, &again, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(again, serial);
  struct Case {
    const char *root;
    DWORD error;
  } cases[] = {{"C:", ERROR_INVALID_NAME}, {"C:\\ofiles3\\", ERROR_DIR_NOT_ROOT}, {"Q:\\", ERROR_PATH_NOT_FOUND}};
  for (const Case &c : cases) {
    EXPECT_FALSE(GetVolumeInformationA(c.root, name, sizeof name, &serial, &component, &flags, fs, sizeof fs));
    EXPECT_EQ(GetLastError(), c.error) << c.root;
  }
  EXPECT_FALSE(GetVolumeInformationA("C:\\", name, sizeof name, nullptr, nullptr, nullptr, fs, 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
}

}  // namespace
