// A machine with a disk set for Glue: its folder with drivlink.exe and
// npsdlib.dll, language, drivers and OS folders with INF files, and
// plug-ins made from the probe program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "glue.h"
#include "test_machine.h"

struct GlueOptions {
  quiv::OsKind os = quiv::OsKind::Win2000;
  double timeScale = 1.0;
};

class GlueTest : public ::testing::Test {
 public:
  static constexpr const char *kDisk = "C:\\Disk\\";
  static constexpr const char *kDriver = "Tintline 460";
  static constexpr const char *kProduct = "Tintline460";
  static constexpr const char *kPluginFolder = "C:\\Disk\\util\\Tintline.460\\";
  static constexpr const char *kDriverKey = "SOFTWARE\\Tolvane\\QLX\\Glue\\Tintline 460";
  static constexpr const char *kGlueKey = "SOFTWARE\\Tolvane\\QLX\\Glue";
  static constexpr const char *kInfMarker = "KVTL460-INF";

  explicit GlueTest(GlueOptions options = {});
  void TearDown() override;

  // Glue's folder: the program file and npsdlib.dll.
  void MakeGlueFolder();
  // An INF for the driver and its files in a folder ("C:\Disk\enu\drivers\Win_2K\").
  void MakeInf(const std::string &folder, const std::string &infName = "tl460.inf", const std::string &driver = kDriver);
  // The usual tree: Glue folder + enu\drivers\<OS folder of the machine>.
  void MakeDiskSet();
  std::string OsFolder() const;

  // A plug-in at a Windows path made from the probe program; settings of
  // its [probe] section ("timeoutvalue=kolttimeout", "timeout=180", "runms=1500").
  void MakePlugin(const std::string &path, const std::vector<std::string> &settings = {});
  // The command lines the plug-in at that path was started with.
  std::vector<std::string> PluginStarts(const std::string &path) const;

  // Runs Glue in this process; returns its log.
  std::string RunGlue(const char *cmdLine);
  // The log that the next RunGlue writes is numbered from this.
  int runs = 0;

  // A printer with its own driver, straight through the spooler.
  void AddPrinterWithDriver(const std::string &printer, const std::string &driver,
                            const std::vector<std::string> &dependentFiles);
  // Another printer of a driver already installed.
  void AddPrinterOf(const std::string &printer, const std::string &driver);
  void DeletePrinterNamed(const std::string &printer);
  bool PrinterExists(const std::string &printer) const;
  std::string PrinterDriverOf(const std::string &printer) const;

  bool ReadDword(const std::string &key, const std::string &name, DWORD *value) const;
  bool ReadString(const std::string &key, const std::string &name, std::string *value) const;
  bool KeyExists(const std::string &key) const;
  void WriteString(const std::string &key, const std::string &name, const std::string &value) const;

  bool FileExists(const std::string &path) const;

  // For calls made outside GlueMain: the log opened on C:\test.log.
  void OpenTestLog();
  std::string TestLog() const;

  // Starts again on a fresh machine.
  void ResetMachine();

  std::unique_ptr<quiv::testing::TestMachine> m;
  GlueOptions options_;
};
