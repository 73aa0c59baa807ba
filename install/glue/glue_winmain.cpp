// drivlink.exe: the program entry of Glue.
#include "glue.h"

namespace {

// The program's first argument as the runtime splits it: a quoted name up
// to its closing quote, else up to the first blank.
std::string ProgramArgument() {
  const char *psz = GetCommandLineA();
  if (psz == nullptr) return std::string();
  std::string sArgument;
  if (*psz == '"') {
    for (++psz; *psz && *psz != '"'; ++psz) sArgument += *psz;
  } else {
    for (; *psz && *psz != ' ' && *psz != '\t'; ++psz) sArgument += *psz;
  }
  return sArgument;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpszCmdLine, int) {
  std::string sProgram = ProgramArgument();
  return GlueMain(lpszCmdLine, sProgram.c_str());
}
