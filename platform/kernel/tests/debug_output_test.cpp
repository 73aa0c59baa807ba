// OutputDebugString: the sink file or standard error, and the in-process
// hook.

#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quiv/kernel/debug_output.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

std::string ReadHostFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets or clears the sink's variables for one test.
class SinkEnvironment {
 public:
  SinkEnvironment(const char *log, const char *debug) {
    Set("QUIV_DEBUG_LOG", log);
    Set("QUIV_DEBUG", debug);
  }
  ~SinkEnvironment() {
    unsetenv("QUIV_DEBUG_LOG");
    unsetenv("QUIV_DEBUG");
  }

 private:
  static void Set(const char *name, const char *value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
};

TEST(DebugOutputHookTest, GetsUtf8OfBothForms) {
  TestMachine machine;
  SinkEnvironment none(nullptr, nullptr);
  std::vector<std::string> seen;
  quiv::SetDebugOutputHook([&](const std::string &text) { seen.push_back(text); });
  OutputDebugStringA("Entering SimpleDocumentProperties\n");
  OutputDebugStringA(
      "\xAB"
      "ANSI\xBB");  // the same in 1251 and 1252
  OutputDebugStringW(u"\u0417\u0430\u0434\u0430\u043D\u0438\u0435 1\n");
  OutputDebugStringA(nullptr);
  OutputDebugStringW(nullptr);
  quiv::SetDebugOutputHook(nullptr);
  OutputDebugStringA("after the hook is gone");
  std::vector<std::string> expected = {"Entering SimpleDocumentProperties\n",
                                       "\xC2\xAB"
                                       "ANSI\xC2\xBB",
                                       "\xD0\x97\xD0\xB0\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5 1\n"};
  EXPECT_EQ(seen, expected);
}

TEST(DebugOutputHookTest, ReturnsThePreviousHookAndKeepsTheLastError) {
  TestMachine machine;
  SinkEnvironment none(nullptr, nullptr);
  int first = 0;
  quiv::SetDebugOutputHook([&](const std::string &) { ++first; });
  quiv::DebugOutputHook previous = quiv::SetDebugOutputHook([](const std::string &) {});
  ASSERT_TRUE(previous);
  previous("x");
  EXPECT_EQ(first, 1);
  SetLastError(ERROR_ACCESS_DENIED);
  OutputDebugStringA("text");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(quiv::SetDebugOutputHook(nullptr));
}

// Lines from several threads and processes reach the log whole.
TEST(DebugOutputSinkTest, LogFileGetsWholeLinesFromThreadsAndProcesses) {
  TestMachine machine;
  std::string log = machine.Root() + "/debug.log";
  SinkEnvironment sink(log.c_str(), "1");  // the file wins over standard error
  constexpr int kWriters = 3;
  constexpr int kLines = 200;
  auto emit = [](int writer) {
    std::string padding(100, char('a' + writer));
    for (int i = 0; i < kLines; ++i) OutputDebugStringA(("w" + std::to_string(writer) + " " + padding + "\n").c_str());
  };
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      emit(w);
      _exit(0);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int w = kWriters; w < 2 * kWriters; ++w) threads.emplace_back(emit, w);
  for (auto &t : threads) t.join();
  for (pid_t pid : children) waitpid(pid, nullptr, 0);

  std::map<int, int> counts;
  std::istringstream lines(ReadHostFile(log));
  for (std::string line; std::getline(lines, line);) {
    int writer = line[1] - '0';
    ASSERT_EQ(line, "w" + std::to_string(writer) + " " + std::string(100, char('a' + writer)));
    ++counts[writer];
  }
  for (int w = 0; w < 2 * kWriters; ++w) EXPECT_EQ(counts[w], kLines) << w;
}

TEST(DebugOutputSinkTest, StandardErrorOnlyWhenAsked) {
  TestMachine machine;
  struct Case {
    const char *debug;
    const char *expected;
  } cases[] = {{"1", "to stderr\n"}, {"0", ""}, {nullptr, ""}};
  for (const Case &c : cases) {
    SinkEnvironment sink(nullptr, c.debug);
    std::string capture = machine.Root() + "/stderr.txt";
    int saved = dup(STDERR_FILENO);
    int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    dup2(fd, STDERR_FILENO);
    close(fd);
    OutputDebugStringW(u"to stderr\n");
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(ReadHostFile(capture), c.expected) << (c.debug ? c.debug : "unset");
  }
}

}  // namespace
