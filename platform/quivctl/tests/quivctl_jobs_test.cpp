// quivctl's job commands: a queue held by a paused printer, listed, a job
// deleted, the rest printed and found in the port's capture; a printer
// added on a port named by a file path prints into that file.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dat_builder.h"
#include "test_machine.h"

using quiv::testing::DatBuilder;
using quiv::testing::TestMachine;

namespace {

std::string Shell(const std::string &command, int *code) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int status = pclose(p);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(QuivctlJobs, QueueJobControlAndPortOutput) {
  TestMachine machine;
  DatBuilder model;
  model.Model("Tintline 460", 1);
  model.WriteTo(machine, "C:\\Setup\\model.dat");
  std::string host = machine.Root() + "/job-";
  for (const char *name : {"a", "b"}) std::ofstream(host + name) << "bytes of " << name;
  std::string ctl = "QUIV_ROOT='" + machine.Root() + "' " + getenv("QUIV_BIN_DIR") + "/quivctl printer ";
  int code = -1;
  Shell(ctl + "add --name 'Tintline 460' --driver 'Tintline 460' --datafile 'C:\\Setup\\model.dat' --port LPT1:", &code);
  ASSERT_EQ(0, code);
  Shell(ctl + "pause 'Tintline 460'", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ("job 1: 10 bytes of " + host + "a\n", Shell(ctl + "print 'Tintline 460' " + host + "a", &code));
  Shell(ctl + "print 'Tintline 460' " + host + "b", &code);
  std::string jobs = Shell(ctl + "jobs 'Tintline 460'", &code);
  EXPECT_EQ(0, code);
  EXPECT_EQ(0u, jobs.find("2 job(s) on Tintline 460\njob 1\twaiting\t10 bytes\t0 page(s)\tpriority 1\t\"job-a\"")) << jobs;
  EXPECT_NE(std::string::npos, jobs.find("\njob 2\twaiting\t10 bytes")) << jobs;

  EXPECT_EQ("job 1: delete\n", Shell(ctl + "job 'Tintline 460' 1 delete", &code));
  Shell(ctl + "job 'Tintline 460' 1 delete 2>/dev/null", &code);
  EXPECT_EQ(1, code);  // no such job any more
  Shell(ctl + "job 'Tintline 460' 2 crumple 2>/dev/null", &code);
  EXPECT_EQ(2, code);
  Shell(ctl + "resume 'Tintline 460'", &code);
  EXPECT_EQ("0 job(s) on Tintline 460\n", Shell(ctl + "jobs 'Tintline 460'", &code));

  std::string capture = Shell(ctl + "port-output LPT1:", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ(machine.Root() + "/ports/LPT1.prn\n", capture);
  std::ifstream in(capture.substr(0, capture.size() - 1), std::ios::binary);
  EXPECT_EQ("bytes of b", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  Shell(ctl + "port-output FILE: 2>/dev/null", &code);
  EXPECT_EQ(1, code);

  // A printer on a port named by a file path, made a port of its own.
  machine.WriteFile("C:\\Out\\keep", "");
  Shell(ctl + "add --name 'To File' --driver 'Tintline 460' --datafile 'C:\\Setup\\model.dat' --port 'C:\\Out\\job.prn'", &code);
  ASSERT_EQ(0, code);
  Shell(ctl + "print 'To File' " + host + "a", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ("bytes of a", machine.ReadFile("C:\\Out\\job.prn"));
}

}  // namespace
