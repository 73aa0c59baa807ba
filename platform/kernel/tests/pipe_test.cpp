// Anonymous pipes: CreatePipe, ReadFile and WriteFile on their ends,
// PeekNamedPipe, the end of a pipe.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "owned_handle.h"

namespace {

using quiv::testing::OwnedHandle;

struct Pipe {
  OwnedHandle read, write;
  explicit Pipe(DWORD size = 0, BOOL inherit = FALSE) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, inherit};
    EXPECT_TRUE(CreatePipe(read.Receive(), write.Receive(), &sa, size));
  }
};

DWORD Flags(HANDLE h) {
  DWORD flags = 77;
  GetHandleInformation(h, &flags);
  return flags;
}

TEST(Pipes, InheritanceFollowsTheAttributes) {
  Pipe inheritable(0, TRUE);
  EXPECT_EQ(Flags(inheritable.read), static_cast<DWORD>(HANDLE_FLAG_INHERIT));
  EXPECT_EQ(Flags(inheritable.write), static_cast<DWORD>(HANDLE_FLAG_INHERIT));
  OwnedHandle r, w;
  ASSERT_TRUE(CreatePipe(r.Receive(), w.Receive(), nullptr, 0));
  EXPECT_EQ(Flags(r), 0u);
  EXPECT_EQ(GetFileType(r), static_cast<DWORD>(FILE_TYPE_PIPE));
  EXPECT_EQ(GetFileType(w), static_cast<DWORD>(FILE_TYPE_PIPE));
}

TEST(Pipes, PeekShowsWhatWaitsWithoutTakingIt) {
  Pipe p;
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(p.write, "hello", 5, &n, nullptr));
  DWORD copied = 77, available = 77, left = 77;
  EXPECT_TRUE(PeekNamedPipe(p.read, nullptr, 0, &copied, &available, &left));
  EXPECT_EQ(copied, 0u);
  EXPECT_EQ(available, 5u);
  EXPECT_EQ(left, 0u);
  char buffer[16] = {};
  EXPECT_TRUE(PeekNamedPipe(p.read, buffer, 3, &copied, &available, nullptr));
  EXPECT_EQ(std::string(buffer, copied), "hel");
  EXPECT_EQ(available, 5u);
  ASSERT_TRUE(WriteFile(p.write, "!", 1, &n, nullptr));
  EXPECT_TRUE(PeekNamedPipe(p.read, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 6u);
  EXPECT_TRUE(ReadFile(p.read, buffer, 2, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "he");
  EXPECT_TRUE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "l");  // what peek held first
  EXPECT_TRUE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "lo!");
}

TEST(Pipes, EachEndDoesOneDirection) {
  Pipe p;
  char buffer[4];
  DWORD n, available;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(p.write, buffer, 3, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(0);
  EXPECT_FALSE(WriteFile(p.read, "abc", 3, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(0);
  EXPECT_FALSE(PeekNamedPipe(p.write, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Pipes, TheEndComesOnceEveryWriterIsGone) {
  Pipe p;
  OwnedHandle second;
  ASSERT_TRUE(
      DuplicateHandle(GetCurrentProcess(), p.write, GetCurrentProcess(), second.Receive(), 0, FALSE, DUPLICATE_SAME_ACCESS));
  DWORD n;
  WriteFile(p.write, "abc", 3, &n, nullptr);
  p.write.Reset();
  char buffer[8];
  DWORD available = 0;
  EXPECT_TRUE(PeekNamedPipe(p.read, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 3u);
  EXPECT_TRUE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 3u);
  // The duplicate still writes.
  EXPECT_TRUE(PeekNamedPipe(p.read, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 0u);
  second.Reset();
  n = 77;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(n, 0u);
  available = 77;
  SetLastError(0);
  EXPECT_FALSE(PeekNamedPipe(p.read, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

TEST(Pipes, WritingWithoutReadersFails) {
  Pipe p;
  p.read.Reset();
  DWORD n = 77;
  SetLastError(0);
  EXPECT_FALSE(WriteFile(p.write, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  EXPECT_EQ(n, 0u);
}

TEST(Pipes, EmptyTransfersReturnAtOnce) {
  Pipe p;
  char buffer[4];
  DWORD n = 77;
  EXPECT_TRUE(ReadFile(p.read, buffer, 0, &n, nullptr));
  EXPECT_EQ(n, 0u);
  n = 77;
  EXPECT_TRUE(WriteFile(p.write, buffer, 0, &n, nullptr));
  EXPECT_EQ(n, 0u);
}

TEST(Pipes, WriteBlocksWhileThePipeIsFull) {
  Pipe p(4096);
  const std::string chunk(64 * 1024, 'x');
  std::atomic<bool> written{false};
  std::thread writer([&] {
    DWORD n = 0;
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(WriteFile(p.write, chunk.data(), DWORD(chunk.size()), &n, nullptr));
    written = true;
    p.write.Reset();
  });
  Sleep(100);
  EXPECT_FALSE(written.load());
  size_t total = 0;
  char buffer[65536];
  DWORD n;
  while (ReadFile(p.read, buffer, sizeof buffer, &n, nullptr)) total += n;
  writer.join();
  EXPECT_TRUE(written.load());
  EXPECT_EQ(total, 16 * chunk.size());
}

}  // namespace
