/*
 * Checks what an uninstallation removes and, just as much, what it must leave alone. Most tests
 * install through RunGlue, add printers, INF files or registry values around the result, run the
 * -uninstall line and then look at printers, files, keys and log. The printers are walked first;
 * INF, driver file and registry clean-ups follow even when that walk fails, though an incomplete
 * walk holds back the driver files. The last two tests call the file helpers directly.
 */
#include <algorithm>

#include "glue_fixture.h"

namespace {

const char kInstall[] = "-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:";
// Carries no product and names VIRU, so that its start can be observed.
const char kUninstall[] = "-uninstall=Tintline 460 -virupathname=C:\\Tools\\viru.exe";
const char kViru[] = "C:\\Tools\\viru.exe";
const char kCoInstallerKey[] = "SOFTWARE\\Tolvane\\QLX\\Glue\\CoInstaller";

class UninstallTest : public GlueTest {
 protected:
  void Reset(quiv::OsKind os) {
    options_.os = os;
    ResetMachine();
  }

  // The spooler reports the folder without the version part. Windows 2000 drivers lie in its
  // subfolder 3, NT 4.0 drivers in 2, and Windows 98 drivers directly in it. The result ends in a
  // backslash, ready for a file name.
  std::string DriverFolder() const {
    char directory[MAX_PATH];
    DWORD needed = 0;
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof directory, &needed);
    std::string folder = std::string(directory) + "\\";
    if (OsFolder() == "Win_2K")
      folder += "3\\";
    else if (OsFolder() == "Win_NT")
      folder += "2\\";
    return folder;
  }
  std::string WindowsFolder() const { return OsFolder() == "Win9x_ME" ? "C:\\WINDOWS\\" : "C:\\WINNT\\"; }

  // The driver installed by Glue with two printers, a third printer of
  // another driver sharing tlshared.dll, the INF marker and co-installer
  // data written by the outside installer, and INF files old and new.
  void InstallTwoPrintersAndAnother() {
    MakeDiskSet();
    std::string log = RunGlue(kInstall);
    // A failing ASSERT leaves this helper alone; the calling test carries on.
    ASSERT_TRUE(PrinterExists(kDriver)) << log;
    AddPrinterOf("Tintline 460 (2)", kDriver);
    // Brings a driver of its own that also lists tlshared.dll, which makes that file one the
    // uninstallation may not delete.
    AddPrinterWithDriver("Other", "Other Model", {"tlshared.dll", "other.dll"});
    // The uninstallation compares this marker with the contents of the INF files, so the same text
    // goes into oem3.inf and kv7.inf below.
    WriteString(kDriverKey, "InfID", kInfMarker);
    WriteString(kCoInstallerKey, "Data", "x");
    std::string inf = WindowsFolder() + "INF\\";
    m->WriteFile(inf + "oem3.inf", std::string("[Version]\r\n; ") + kInfMarker + "\r\n");
    // Holds no marker itself; it has to go because it belongs to oem3.inf.
    m->WriteFile(inf + "oem3.pnf", "compiled");
    m->WriteFile(inf + "oem4.inf", "[Version]\r\n; another maker\r\n");
    // A marked file without the oem name, to show that the contents decide and not the name.
    m->WriteFile(inf + "kv7.inf", std::string("; ") + kInfMarker);
    MakePlugin(kViru);
  }
};

TEST_F(UninstallTest, RemovesThePrintersTheDriverItsInfsFilesAndKeys) {
  for (quiv::OsKind os : {quiv::OsKind::Win2000, quiv::OsKind::Nt4, quiv::OsKind::Win98}) {
    SCOPED_TRACE(static_cast<int>(os));
    Reset(os);
    InstallTwoPrintersAndAnother();
    std::string driverFolder = DriverFolder();
    // Makes sure the file was there at first, otherwise its absence below would prove nothing.
    ASSERT_TRUE(FileExists(driverFolder + "tlres.dll"));
    // NT 4.0 also loses a copy in the folder above.
    if (os == quiv::OsKind::Nt4) m->WriteFile(driverFolder.substr(0, driverFolder.size() - 2) + "tlres.dll", "old copy");

    std::string log = RunGlue(kUninstall);
    EXPECT_NE(log.find("Exiting Glue with status = \n" + std::string(72, '*') + "\nStatus Code: 0x00000000"), std::string::npos)
        << log;
    EXPECT_FALSE(PrinterExists(kDriver));
    EXPECT_FALSE(PrinterExists("Tintline 460 (2)"));
    EXPECT_TRUE(PrinterExists("Other"));

    EXPECT_FALSE(FileExists(driverFolder + "tlres.dll"));
    EXPECT_TRUE(FileExists(driverFolder + "tlshared.dll"));  // the other printer needs it
    EXPECT_TRUE(FileExists(driverFolder + "other.dll"));
    if (os == quiv::OsKind::Nt4) {
      EXPECT_FALSE(FileExists(driverFolder.substr(0, driverFolder.size() - 2) + "tlres.dll"));
    }
    EXPECT_NE(log.find("DeletePrinterDriver (Tintline 460) Successful"), std::string::npos) << log;

    std::string inf = WindowsFolder() + "INF\\";
    EXPECT_FALSE(FileExists(inf + "oem3.inf"));
    EXPECT_FALSE(FileExists(inf + "oem3.pnf"));
    EXPECT_FALSE(FileExists(inf + "kv7.inf"));
    EXPECT_FALSE(FileExists(inf + "oem0.inf"));  // the copy npsdlib kept
    EXPECT_TRUE(FileExists(inf + "oem4.inf"));

    EXPECT_FALSE(KeyExists(kDriverKey));
    EXPECT_FALSE(KeyExists(kCoInstallerKey));
    // The parents go as well once nothing is left below them, up to the maker's key.
    EXPECT_FALSE(KeyExists("SOFTWARE\\Tolvane"));
    EXPECT_FALSE(KeyExists(kGlueKey));

    std::vector<std::string> viru;
    for (int i = 0; i < 100 && (viru = PluginStarts(kViru)).empty(); ++i) Sleep(50);
    // One start, with the full line and no -statuscode, since the run succeeded.
    EXPECT_EQ(viru, std::vector<std::string>{std::string("\"") + kViru + "\" " + kUninstall});
  }
}

TEST_F(UninstallTest, WithoutAnyPrinterTheCleanUpsStillRun) {
  MakeDiskSet();
  RunGlue(kInstall);
  // Removes the printer but not the driver, so the walk has nothing to visit while driver, INF and
  // keys are still to be cleaned up.
  DeletePrinterNamed(kDriver);
  // RunGlue does not leave this marker for the uninstallation; without it the INF clean-up would
  // fail.
  WriteString(kDriverKey, "InfID", kInfMarker);
  std::string log = RunGlue("-uninstall=Tintline 460");
  EXPECT_NE(log.find("Error --> cbNeeded == 0"), std::string::npos);
  // Finding no printer makes the run fail with 0xd01, and that code stays the final status
  // although the clean-ups below succeed.
  EXPECT_NE(log.find("Error -- Launching Plug-ins with status = 0x00000d01"), std::string::npos);
  EXPECT_NE(log.find("CleanupInfDir (Tintline 460) Successful"), std::string::npos);
  EXPECT_NE(log.find("DeletePrinterDriver (Tintline 460) Successful"), std::string::npos);
  // The list of driver files is gathered during the walk over the printers, so without printers it
  // is empty.
  EXPECT_NE(log.find("Error --> vDriverFiles.size() == 0"), std::string::npos);
  EXPECT_NE(log.find("CleanupRegistry (Tintline 460) Successful"), std::string::npos);
  EXPECT_NE(log.find("Status Code: 0x00000d01"), std::string::npos);
  EXPECT_FALSE(FileExists("C:\\WINNT\\INF\\oem0.inf"));
  EXPECT_FALSE(KeyExists(kDriverKey));
}

TEST_F(UninstallTest, KeepsWhatTheSwitchesSayAndLeavesNoStaleStatus) {
  MakeDiskSet();
  RunGlue(kInstall);
  DWORD status = 1;
  ASSERT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
  WriteString(kCoInstallerKey, "Data", "x");
  DeletePrinterNamed(kDriver);
  // One switch comes from the driver key and two from the line, in different letter case; all
  // three must be obeyed.
  WriteString(kDriverKey, "registrycleanup", "FALSE");
  std::string log = RunGlue("-uninstall=Tintline 460 -infcleanup=false -driverfilescleanup=False");
  EXPECT_TRUE(KeyExists(kDriverKey));
  EXPECT_TRUE(KeyExists(kCoInstallerKey));
  EXPECT_TRUE(FileExists("C:\\WINNT\\INF\\oem0.inf"));
  // No InfID was written, so the INF would have stayed in any case. The missing log line is the
  // proof that the clean-up was not even tried.
  EXPECT_EQ(log.find("CleanupInfDir ("), std::string::npos);
  EXPECT_EQ(log.find("DeleteDriverFiles"), std::string::npos);
  // The run failed (no printer): the installation's 0 must not stay as if
  // it were this run's outcome.
  EXPECT_FALSE(ReadDword(kDriverKey, "StatusCode", &status));
}

// Without InfID there is nothing to recognise the INFs by, so even the marked ones stay and the
// clean-up reports a failure. The printers are removed all the same.
TEST_F(UninstallTest, WithoutTheInfMarkerNoInfIsDeleted) {
  InstallTwoPrintersAndAnother();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  RegDeleteValueA(key, "InfID");
  RegCloseKey(key);
  std::string log = RunGlue(kUninstall);
  EXPECT_NE(log.find("CleanupInfDir (Tintline 460) Failed"), std::string::npos);
  EXPECT_TRUE(FileExists("C:\\WINNT\\INF\\oem3.inf"));
  EXPECT_TRUE(FileExists("C:\\WINNT\\INF\\oem0.inf"));
  EXPECT_FALSE(PrinterExists(kDriver));
}

TEST_F(UninstallTest, AMissingZefraStopsThePrinterWalkButNotTheCleanUps) {
  InstallTwoPrintersAndAnother();
  // The missing plug-in ends the walk before -registrycleanup is read, so the driver key is
  // removed in spite of the false given here.
  std::string line = std::string(kUninstall) + " -zefrapathname=C:\\Tools\\compsweep.exe -registrycleanup=false";
  std::string log = RunGlue(line.c_str());
  EXPECT_NE(log.find("Status Code: 0x00001002"), std::string::npos);
  EXPECT_TRUE(PrinterExists(kDriver));
  EXPECT_TRUE(PrinterExists("Tintline 460 (2)"));
  // The driver cannot be removed while its two printers still exist.
  EXPECT_NE(log.find("DeletePrinterDriver (Tintline 460) Failed"), std::string::npos);
  EXPECT_FALSE(KeyExists(kDriverKey));  // the switches were not read
  std::vector<std::string> viru;
  // Waits for two starts, the regular one and the one with the error; stopping at the first would
  // make the comparison depend on timing.
  for (int i = 0; i < 100 && (viru = PluginStarts(kViru)).size() < 2; ++i) Sleep(50);
  // Both starts run at once (Glue waits for neither): any order.
  std::sort(viru.begin(), viru.end());
  // After sorting, the plain line comes first because it is the beginning of the longer one.
  std::string started = std::string("\"") + kViru + "\" " + line;
  EXPECT_EQ(viru, (std::vector<std::string>{started, started + " -statuscode=0x00001002"}));
}

TEST_F(UninstallTest, APrinterThatCannotBeReadKeepsTheDriverFiles) {
  // NT 4.0: the spooler deletes no files of its own there.
  Reset(quiv::OsKind::Nt4);
  MakeDiskSet();
  RunGlue(kInstall);
  // A printer the walk reaches last, whose driver is gone: its dependent
  // files are unknown, so no file may be taken for unused.
  AddPrinterWithDriver("Zzz Broken", "Gone Model", {"tlres.dll"});
  HKEY versions;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-2", 0,
                          KEY_ALL_ACCESS, &versions),
            ERROR_SUCCESS);
  // Removing the driver's entry behind the spooler's back leaves a printer whose driver can no
  // longer be looked up.
  ASSERT_EQ(RegDeleteKeyA(versions, "Gone Model"), ERROR_SUCCESS);
  RegCloseKey(versions);
  std::string driverFolder = DriverFolder();
  ASSERT_TRUE(FileExists(driverFolder + "tlres.dll"));

  std::string log = RunGlue("-uninstall=Tintline 460");
  EXPECT_FALSE(PrinterExists(kDriver));
  EXPECT_TRUE(PrinterExists("Zzz Broken"));
  EXPECT_NE(log.find("Status Code: 0x00000d01"), std::string::npos);
  EXPECT_NE(log.find("Error --> fPrinterWalkStopped == true"), std::string::npos) << log;
  // The Tintline printer is gone, but as long as one printer's files are unknown the deletion is
  // not even started.
  EXPECT_EQ(log.find("DeleteDriverFiles"), std::string::npos);
  EXPECT_TRUE(FileExists(driverFolder + "tlres.dll"));
}

TEST_F(UninstallTest, AFileAnotherPrinterUsesUnderTheSameNameStays) {
  // NT 4.0 deletes a driver file by its name from w32x86 and w32x86\\2; a
  // printer whose file of that name lies in the other folder keeps it.
  Reset(quiv::OsKind::Nt4);
  // DeleteDriverFiles is called here without a Glue run, so the test has to open the log itself.
  OpenTestLog();
  const std::string root = "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\";
  // Puts both names in both folders, four files in all.
  for (const char *file : {"tlres.dll", "mine.dll"})
    for (const std::string &folder : {root, root + "2\\"}) m->WriteFile(folder + file, "x");
  std::vector<CKvCiString> driverFiles = {(root + "2\\tlres.dll").c_str(), (root + "2\\mine.dll").c_str()};
  // Differs from the driver's entry in folder and in letter case. The bare name still matches, so
  // both copies of tlres.dll stay while both copies of mine.dll go.
  std::vector<CKvCiString> otherFiles = {(root + "TLRES.DLL").c_str()};
  EXPECT_TRUE(DeleteDriverFiles(driverFiles, otherFiles));
  EXPECT_TRUE(FileExists(root + "tlres.dll"));
  EXPECT_TRUE(FileExists(root + "2\\tlres.dll"));
  EXPECT_FALSE(FileExists(root + "mine.dll"));
  EXPECT_FALSE(FileExists(root + "2\\mine.dll"));
  EXPECT_NE(TestLog().find("DeleteDriverFiles Success"), std::string::npos);
}

TEST(UninstallListTest, BuildsFileListsWithoutDuplicates) {
  std::vector<CKvCiString> files;
  // The literal adds a final zero byte of its own, which gives the double zero that ends such a
  // list.
  EXPECT_TRUE(BuildFileList("a.dll\0B.dll\0A.DLL\0", &files));
  // Calls add to the same vector: b.dll is already there as B.dll, so c.dll is the one new entry.
  EXPECT_TRUE(BuildFileList("b.dll\0c.dll\0", &files));
  // An empty list is valid input and adds nothing.
  EXPECT_TRUE(BuildFileList("\0", &files));
  ASSERT_EQ(files.size(), 3u);
  // The spelling met first is kept, as B.dll below shows.
  EXPECT_STREQ(files[0].c_str(), "a.dll");
  EXPECT_STREQ(files[1].c_str(), "B.dll");
  EXPECT_STREQ(files[2].c_str(), "c.dll");
  // A null list or a null result is refused with false.
  EXPECT_FALSE(BuildFileList(nullptr, &files));
  EXPECT_FALSE(BuildFileList("x\0", nullptr));
}

}  // namespace
