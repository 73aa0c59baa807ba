// INI files on the host: whole-file reads, and read-modify-write under a
// lock that serialises writers of all processes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ini_document.h"

namespace quiv::ini {

// The Windows path of a profile file: a bare name is in the Windows folder;
// null is WIN.INI.
std::u16string ProfilePath(const char16_t *fileName);

// ERROR_SUCCESS with the document, or the error (ERROR_FILE_NOT_FOUND for
// a missing file).
DWORD ReadIniFile(const std::u16string &path, Document *doc);

// Runs edit on the file's document and writes the result back when it
// changed. A missing file is created only when create is set; otherwise
// nothing is done and ERROR_FILE_NOT_FOUND returned.
DWORD UpdateIniFile(const std::u16string &path, bool create, const std::function<void(Document &)> &edit);

}  // namespace quiv::ini
