// Reading an ELF file without loading it: is it a module of the layer, and
// the bytes of one of its sections (the resources of data-file loads and
// of version information).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quiv::modules {

class ElfFile {
 public:
  ElfFile() = default;
  ~ElfFile();
  ElfFile(const ElfFile &) = delete;
  ElfFile &operator=(const ElfFile &) = delete;

  // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED when the
  // file cannot be opened, ERROR_BAD_EXE_FORMAT for anything but a
  // well-formed ELF file of this machine's kind.
  DWORD Open(const std::string &host);

  // The file defines the dynamic symbol that marks modules of the layer.
  bool IsModule() const { return isModule_; }
  // A shared object that dlopen can load (not an executable).
  bool IsSharedObject() const { return isSharedObject_; }

  // The contents of a section; false when the file has none of that name
  // or it cannot be read.
  bool ReadSection(const char *name, std::vector<BYTE> *bytes) const;

 private:
  struct Section {
    std::string name;
    uint32_t type = 0;
    uint32_t link = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  bool ReadAt(uint64_t offset, void *buffer, size_t size) const;
  bool ReadSectionBytes(const Section &section, std::vector<BYTE> *bytes) const;
  bool DefinesDynamicSymbol(const char *name) const;

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::vector<Section> sections_;
  bool isModule_ = false;
  bool isSharedObject_ = false;
};

}  // namespace quiv::modules
