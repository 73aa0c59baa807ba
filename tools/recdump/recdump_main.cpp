// recdump FILE: prints a captured drawing record stream as text, one line
// per record, and whether its groups are whole (exit status 1 when not).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "record_dump.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: recdump FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "recdump: cannot read %s\n", argv[1]);
    return 2;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string stream = bytes.str();
  fputs(recdump::Describe(stream).c_str(), stdout);
  const std::string fault = recdump::CheckGroups(stream);
  if (!fault.empty()) {
    printf("fault %s\n", fault.c_str());
    return 1;
  }
  return 0;
}
