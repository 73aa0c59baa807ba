// Port links: the machine's end of a port, to the capture file when nothing
// is attached, in frames to what listens on the port's socket otherwise.
#include <devhandler.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "quiv/kernel/port_link.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

TEST(PortLinkTest, PortNamesAsFileNames) {
  struct Case {
    const char16_t *port;
    const char *name;
  } cases[] = {{u"LPT1:", "LPT1"}, {u"lpt2", "LPT2"}, {u"USB/Model X/SN1", "USB_MODEL_X_SN1"},
               {u"..\\x", ".._X"}, {u"..", ""},       {u"", ""}};
  for (const Case &c : cases) EXPECT_EQ(quiv::PortLinkName(c.port), c.name);
}

TEST(PortLinkTest, WithNothingAttachedTheBytesGoToTheCaptureFile) {
  TestMachine machine;
  HANDLE link = OpenPortLink(u"LPT1:");
  ASSERT_NE(link, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(link, "abc", 3, &n, nullptr));
  EXPECT_EQ(n, 3u);
  char buffer[8];
  ASSERT_TRUE(ReadFile(link, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 0u);
  BYTE status = 0xFF;
  ASSERT_TRUE(GetPortLinkStatus(link, &status));
  EXPECT_EQ(status, 0);
  CloseHandle(link);
  std::ifstream in(machine.Root() + "/ports/LPT1.prn");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "abc");
  EXPECT_EQ(OpenPortLink(u".."), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(GetPortLinkStatus(GetCurrentProcess(), &status));
}

TEST(PortLinkTest, AnAttachedDeviceGetsFrames) {
  TestMachine machine;
  std::string path = quiv::PortLinkSocketPath(u"LPT2");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The test's own root may be deep: listen through the folder's descriptor.
  std::string folder = std::filesystem::path(path).parent_path();
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/LPT2.sock", dir);
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  std::string received;
  std::thread device([&] {
    int peer = accept(server, nullptr, nullptr);
    unsigned char head[5];
    while (recv(peer, head, 5, MSG_WAITALL) == 5) {
      unsigned length = head[1] | head[2] << 8 | head[3] << 16 | unsigned(head[4]) << 24;
      if (head[0] == 'W') {
        std::string data(length, '\0');
        recv(peer, data.data(), length, MSG_WAITALL);
        received += data;
      } else if (head[0] == 'S') {
        unsigned char answer[6] = {'S', 1, 0, 0, 0, 0x20};
        send(peer, answer, sizeof answer, 0);
      } else if (head[0] == 'R') {
        unsigned char answer[7] = {'R', 2, 0, 0, 0, 'o', 'k'};
        send(peer, answer, sizeof answer, 0);
      }
    }
    close(peer);
  });
  HANDLE link = OpenPortLink(u"LPT2:");
  ASSERT_NE(link, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(link, "\x1B%-12345X", 9, &n, nullptr));
  BYTE status = 0;
  ASSERT_TRUE(GetPortLinkStatus(link, &status));
  EXPECT_EQ(status, 0x20);
  char buffer[8];
  ASSERT_TRUE(ReadFile(link, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "ok");
  CloseHandle(link);
  device.join();
  close(server);
  close(dir);
  EXPECT_EQ(received, "\x1B%-12345X");
  EXPECT_FALSE(std::filesystem::exists(machine.Root() + "/ports/LPT2.prn"));
}
