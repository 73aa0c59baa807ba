// The system's message table.
#pragma once

#include <windows.h>

namespace quiv::strings {

// The text of a system message without its line break, or null.
const char *SystemMessageText(DWORD code);

}  // namespace quiv::strings
