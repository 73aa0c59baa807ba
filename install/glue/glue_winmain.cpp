// drivlink.exe: the program entry of Glue.
#include "glue.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpszCmdLine, int) {
  return GlueMain(lpszCmdLine, __argc > 0 ? __argv[0] : nullptr);
}
