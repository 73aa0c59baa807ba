// quivctl's job commands: a queue held by a paused printer, listed, a job
// deleted, the rest printed and found in the port's capture; a printer
// added on a port named by a file path prints into that file.

#include <fstream>
#include <iterator>
#include <string>

#include "dat_builder.h"
#include "quivctl_fixture.h"

using quiv::testing::DatBuilder;
using quivctl_test::QuivctlTest;

namespace {

TEST_F(QuivctlTest, JobsQueueJobControlAndPortOutput) {
  DatBuilder model;
  model.Model("Tintline 460", 1);
  model.WriteTo(machine_, "C:\\Setup\\model.dat");
  std::string host = machine_.Root() + "/job-";
  for (const char *name : {"a", "b"}) std::ofstream(host + name) << "bytes of " << name;
  int code = -1;
  Quivctl("printer add --name 'Tintline 460' --driver 'Tintline 460' --datafile 'C:\\Setup\\model.dat' --port LPT1:", &code);
  ASSERT_EQ(0, code);
  Quivctl("printer pause 'Tintline 460'", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ("job 1: 10 bytes of " + host + "a\n", Quivctl("printer print 'Tintline 460' " + host + "a", &code));
  Quivctl("printer print 'Tintline 460' " + host + "b", &code);
  std::string jobs = Quivctl("printer jobs 'Tintline 460'", &code);
  EXPECT_EQ(0, code);
  EXPECT_EQ(0u, jobs.find("2 job(s) on Tintline 460\njob 1\twaiting\t10 bytes\t0 page(s)\tpriority 1\t\"job-a\"")) << jobs;
  EXPECT_NE(std::string::npos, jobs.find("\njob 2\twaiting\t10 bytes")) << jobs;

  EXPECT_EQ("job 1: delete\n", Quivctl("printer job 'Tintline 460' 1 delete", &code));
  Quivctl("printer job 'Tintline 460' 1 delete 2>/dev/null", &code);
  EXPECT_EQ(1, code);  // no such job any more
  Quivctl("printer job 'Tintline 460' 2 crumple 2>/dev/null", &code);
  EXPECT_EQ(2, code);
  Quivctl("printer resume 'Tintline 460'", &code);
  EXPECT_EQ("0 job(s) on Tintline 460\n", Quivctl("printer jobs 'Tintline 460'", &code));

  std::string capture = Quivctl("printer port-output LPT1:", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ(machine_.Root() + "/ports/LPT1.prn\n", capture);
  std::ifstream in(capture.substr(0, capture.size() - 1), std::ios::binary);
  EXPECT_EQ("bytes of b", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  Quivctl("printer port-output FILE: 2>/dev/null", &code);
  EXPECT_EQ(1, code);

  // A printer on a port named by a file path, made a port of its own.
  machine_.WriteFile("C:\\Out\\keep", "");
  Quivctl("printer add --name 'To File' --driver 'Tintline 460' --datafile 'C:\\Setup\\model.dat' --port 'C:\\Out\\job.prn'",
          &code);
  ASSERT_EQ(0, code);
  Quivctl("printer print 'To File' " + host + "a", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ("bytes of a", machine_.ReadFile("C:\\Out\\job.prn"));
}

}  // namespace
