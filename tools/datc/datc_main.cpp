// datc SOURCE -o OUTPUT [--codepage N]: compiles the readable source of a
// model data file into the file.

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dat_source.h"
#include "dat_writer.h"

namespace {

int Usage(const char *message) {
  fprintf(stderr, "datc: %s\nusage: datc SOURCE -o OUTPUT [--codepage N]\n", message);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::string source, output, codePage = "1251";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (strcmp(argv[i], "--codepage") == 0 && i + 1 < argc) {
      codePage = argv[++i];
    } else if (argv[i][0] == '-') {
      return Usage("unknown option");
    } else if (source.empty()) {
      source = argv[i];
    } else {
      return Usage("one SOURCE only");
    }
  }
  if (source.empty() || output.empty()) return Usage("SOURCE and -o OUTPUT are required");
  // Texts are stored in the code page of the machines the file is for.
  setenv("QUIV_CODEPAGE", codePage.c_str(), 1);

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    fprintf(stderr, "datc: cannot read %s\n", source.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string bytes;
  try {
    quiv::dat::DatWriter writer;
    quiv::dat::CompileSource(text.str(), source, &writer);
    bytes = writer.Build();
  } catch (const std::exception &e) {
    fprintf(stderr, "datc: %s\n", e.what());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    fprintf(stderr, "datc: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
