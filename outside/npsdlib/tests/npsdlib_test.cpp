/*
 * Drives the built npsdlib.dll through function pointers, much as a program loading it would, on a
 * machine that TestMachine provides. A test usually writes a driver folder with WriteDisk, often
 * after altering kGoodInf with Replace, and then calls the DLL. It compares the result code, what
 * the spooler reports and which files are left behind. gtest builds a new fixture for each test,
 * but the cases of one loop share a machine. A failed add must therefore leave nothing, or it
 * would disturb the case after it.
 */
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dat_builder.h"
#include "module_fixtures.h"
#include "npsdlib.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using quiv::testing::DatBuilder;
using quiv::testing::TestMachine;

// The trailing backslash matters, because file names are appended to this directly.
const char kFolder[] = "C:\\Disk\\enu\\drivers\\Win_2K\\";
// Must stay kFolder plus the name WriteDisk gives the INF, since the DLL is handed this path.
const char kInf[] = "C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf";

// The tests edit this by exact text, so a changed spelling, spacing or line ending can stop a
// Replace from matching. tlres.dll is copied but fills none of the DriverFile, ConfigFile,
// DataFile or HelpFile roles, which is why it later turns up as the dependent file. tlhelp.hlp is
// copied through the @ form, which names a single file rather than a section.
const char kGoodInf[] =
    "; driver INF of a test model\r\n"
    "[Version]\r\n"
    "Signature=\"$Windows NT$\"\r\n"
    "Class=Printer\r\n"
    "Provider=%Maker%\r\n"
    "\r\n"
    "[Manufacturer]\r\n"
    "%Maker%=Models\r\n"
    "\r\n"
    "[Models]\r\n"
    "\"Tintline 460\" = TL460, Tolvane_Tintline_460\r\n"
    "\r\n"
    "[TL460]\r\n"
    "CopyFiles=TL460.Files, @tlhelp.hlp\r\n"
    "DriverFile=tldraw.dll\r\n"
    "ConfigFile=tlui.dll\r\n"
    "DataFile=tl460.dat\r\n"
    "HelpFile=tlhelp.hlp\r\n"
    "\r\n"
    "[TL460.Files]\r\n"
    "tldraw.dll\r\n"
    "tlui.dll\r\n"
    "tl460.dat ; the model data\r\n"
    "tlres.dll\r\n"
    "\r\n"
    "[SourceDisksNames]\r\n"
    "1=\"Disk 1\",,,\r\n"
    "\r\n"
    "[SourceDisksFiles]\r\n"
    "tldraw.dll=1\r\n"
    "tlui.dll=1\r\n"
    "tl460.dat=1\r\n"
    "tlres.dll=1\r\n"
    "tlhelp.hlp=1\r\n"
    "\r\n"
    "[Strings]\r\n"
    "Maker=\"Tolvane\"\r\n";

// Changes only the first match. When the text is not found it comes back unchanged and without an
// error, so a mistyped pattern would quietly test the unaltered INF.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Fixture that loads the DLL at run time and keeps its exports as typed pointers. The members are
// public because the case lambdas reach them through an NpsdTest reference, which protected access
// would not allow from the derived test classes.
class NpsdTest : public ::testing::Test {
 public:
  // The default suits plain TEST_F use, where gtest constructs the fixture without arguments; a
  // derived fixture can pass other options.
  explicit NpsdTest(TestMachine::Options options = {}) : machine(options) {}
  void SetUp() override {
    // Has to come before LoadLibraryA, which loads from this same path.
    quiv::testing::InstallProgram(machine, "npsdlib.dll", "C:\\Disk\\npsdlib.dll");
    module = LoadLibraryA("C:\\Disk\\npsdlib.dll");
    // A fatal failure here makes gtest skip the test body but still run TearDown, hence the null
    // check there.
    ASSERT_NE(module, nullptr) << GetLastError();
    // decltype does not evaluate its operand, so the header supplies the exact signature without
    // the test having to link against the DLL.
    isUnique = Export<decltype(&INPW_printerNameIsUnique)>("INPW_printerNameIsUnique");
    hasDriver = Export<decltype(&INPW_InfHasDriver)>("INPW_InfHasDriver");
    addPrinter = Export<decltype(&INPW_addPrinter)>("INPW_addPrinter");
    setUtilPath = Export<decltype(&INPW_setUtilDllPath)>("INPW_setUtilDllPath");
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
  }

  template <class F>
  F Export(const char *name) {
    // The step through void (*)() avoids the warning some compilers give for a direct cast between
    // unrelated function types.
    F f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    // ASSERT_NE cannot be used here, because it returns without a value and this function returns
    // one.
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // Writes the INF and the files it copies into one folder. The plain files hold their own name as
  // text, such as "contents of tlres.dll", so a test can tell which file a copy came from.
  void WriteDisk(const std::string &inf, const std::string &folder = kFolder) {
    machine.WriteFile(folder + "tl460.inf", inf);
    for (const char *file : {"tldraw.dll", "tlui.dll", "tlres.dll", "tlhelp.hlp"})
      machine.WriteFile(folder + file, std::string("contents of ") + file);
    // Unlike the others, this file needs real content: an add fails with eNPSD_DATA_DAMAGED when
    // it does not open as model data.
    DatBuilder().Model("Tintline 460", 1).WriteTo(machine, folder + "tl460.dat");
  }

  TestMachine machine;
  HMODULE module = nullptr;
  decltype(&INPW_printerNameIsUnique) isUnique = nullptr;
  decltype(&INPW_InfHasDriver) hasDriver = nullptr;
  decltype(&INPW_addPrinter) addPrinter = nullptr;
  decltype(&INPW_setUtilDllPath) setUtilPath = nullptr;
};

// Each case prepares the folder, then asks only whether the INF can install the driver; nothing is
// added. Most cases change one thing in kGoodInf, so the expected code can be traced to that
// change.
TEST_F(NpsdTest, JudgesWhetherAnInfCanInstallTheDriver) {
  struct Case {
    const char *what;
    std::function<void(NpsdTest &)> disk;
    const char *driver;
    int expected;
  } cases[] = {
      {"the INF as written", [](NpsdTest &t) { t.WriteDisk(kGoodInf); }, "Tintline 460", eSUCCESS},
      {"the model in other letters", [](NpsdTest &t) { t.WriteDisk(kGoodInf); }, "TINTLINE 460", eSUCCESS},
      {"another model", [](NpsdTest &t) { t.WriteDisk(kGoodInf); }, "Tintline 470", eNPSD_NO_DRIVER},
      {"a registry section",
       [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "DriverFile=", "AddReg=TL460.Reg\r\nDriverFile=")); }, "Tintline 460",
       eNPSD_INF_UNSUPPORTED},
      {"no data file", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "DataFile=tl460.dat\r\n", "")); }, "Tintline 460",
       eNPSD_INF_UNSUPPORTED},
      {"decorated models", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "%Maker%=Models", "%Maker%=Models,NTx86")); },
       "Tintline 460", eNPSD_INF_UNSUPPORTED},
      {"a renamed copy", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "tlres.dll\r\n\r\n", "tlres.dll,tlres.dl_\r\n\r\n")); },
       "Tintline 460", eNPSD_INF_UNSUPPORTED},
      // The files are the add's concern: an INF whose files are missing still
      // holds the driver, so the installer can tell the two apart.
      {"a file not listed on the disk", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "tlres.dll=1\r\n", "")); },
       "Tintline 460", eSUCCESS},
      {"a listed file missing",
       [](NpsdTest &t) {
         t.WriteDisk(kGoodInf);
         // A failed ASSERT leaves only this lambda, not the test, so the check of the result code
         // still runs.
         ASSERT_TRUE(DeleteFileA((std::string(kFolder) + "tlres.dll").c_str()));
       },
       "Tintline 460", eSUCCESS},
      {"an unknown string", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "Maker=\"Tolvane\"", "Make=\"Tolvane\"")); },
       "Tintline 460", eNPSD_INF_UNREADABLE},
      {"a Unicode INF", [](NpsdTest &t) { t.WriteDisk(std::string("\xFF\xFE", 2) + kGoodInf); }, "Tintline 460",
       eNPSD_INF_UNREADABLE},
      {"an INF for Windows 9x", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "$Windows NT$", "$Chicago$")); }, "Tintline 460",
       eNPSD_INF_UNSUPPORTED},
      {"files in a disk subfolder",
       [](NpsdTest &t) {
         // The fourth field of the disk entry is its path, so the files belong in bin under the
         // INF's folder.
         std::string inf = Replace(kGoodInf, "1=\"Disk 1\",,,", "1=\"Disk 1\",,,\\bin");
         t.WriteDisk(inf, std::string(kFolder) + "bin\\");
         // WriteDisk has put the INF into bin along with the files, but the DLL is asked about
         // kInf, so the INF is also needed there.
         t.machine.WriteFile(kInf, inf);
       },
       "Tintline 460", eSUCCESS},
      {"no INF", [](NpsdTest &) {}, "Tintline 460", eNPSD_INF_UNREADABLE},
      {"a destination of an unknown id",
       [](NpsdTest &t) {
         // The replacement repeats the [SourceDisksNames] header, so the new section goes in ahead
         // of it and the old one stays whole.
         t.WriteDisk(Replace(kGoodInf, "[SourceDisksNames]", "[DestinationDirs]\r\nTL460.Files=24\r\n\r\n[SourceDisksNames]"));
       },
       "Tintline 460", eNPSD_INF_UNSUPPORTED},
      {"a destination out of its folder",
       [](NpsdTest &t) {
         // The id is a known one here; it is the ..\x subfolder, climbing out of the destination,
         // that must be refused.
         t.WriteDisk(
             Replace(kGoodInf, "[SourceDisksNames]", "[DestinationDirs]\r\nTL460.Files=11,..\\x\r\n\r\n[SourceDisksNames]"));
       },
       "Tintline 460", eNPSD_INF_UNSUPPORTED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case wrote. The "no INF" case writes nothing, so it would otherwise
    // find the previous INF and not get eNPSD_INF_UNREADABLE. The DLL lies outside enu and stays.
    fs::remove_all(machine.HostPath("C:\\Disk\\enu"));
    c.disk(*this);
    EXPECT_EQ(hasDriver(c.driver, kInf), c.expected);
  }
  EXPECT_EQ(hasDriver("", kInf), eNPSD_BAD_ARGUMENT);
  EXPECT_EQ(hasDriver("Tintline 460", nullptr), eNPSD_BAD_ARGUMENT);
}

TEST_F(NpsdTest, AddsTheDriverAndThePrinter) {
  WriteDisk(kGoodInf);
  // The export returns a result code, not a truth value: 0 means that the name is free.
  EXPECT_EQ(isUnique("Tintline 460"), eSUCCESS);
  ASSERT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "A comment", "Printer on LPT1:", "Tintline 460", 1), eSUCCESS);
  // Asked in lower case to show that names are compared without regard to case.
  EXPECT_EQ(isUnique("tintline 460"), eNPSD_NAME_TAKEN);
  EXPECT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "A comment", "Printer on LPT1:", "Tintline 460", 1), eNPSD_NAME_TAKEN);

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char *>("Tintline 460"), &printer, nullptr));
  DWORD needed = 0;
  // With no buffer the call fails but sets the size needed; the second call then fills a buffer of
  // that size. The strings in info point into that buffer, so it must outlive them.
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
  auto *info = reinterpret_cast<PRINTER_INFO_2A *>(buffer.data());
  EXPECT_STREQ(info->pDriverName, "Tintline 460");
  EXPECT_STREQ(info->pPortName, "LPT1:");
  EXPECT_STREQ(info->pComment, "A comment");
  EXPECT_STREQ(info->pLocation, "Printer on LPT1:");

  GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> driverBuffer(needed);
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 3, driverBuffer.data(), needed, &needed));
  // The handle can go now, because the driver data has been copied into driverBuffer.
  ClosePrinter(printer);
  auto *driver = reinterpret_cast<DRIVER_INFO_3A *>(driverBuffer.data());
  std::vector<std::string> files = {driver->pDriverPath, driver->pConfigFile, driver->pDataFile, driver->pHelpFile};
  // The dependent files are a run of zero-terminated strings ended by an empty one, so each step
  // skips the text and its terminator. The pointer may be null when there are none.
  for (const char *p = driver->pDependentFiles; p && *p; p += strlen(p) + 1) files.push_back(p);
  // Four role files plus tlres.dll. It is an ASSERT because files[4] is read next.
  ASSERT_EQ(files.size(), 5u);
  EXPECT_NE(files[4].find("tlres.dll"), std::string::npos);
  for (const std::string &file : files) {
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
    // rfind with position 0 can match only at the start, so this tests the prefix and also accepts
    // a subfolder of the driver directory.
    EXPECT_EQ(file.rfind("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\", 0), 0u) << file;
  }
  // The INF is kept where the uninstallation looks for it.
  EXPECT_EQ(machine.ReadFile("C:\\WINNT\\INF\\oem0.inf"), kGoodInf);
}

// What a failed add leaves: no printer, no staged copy in the driver
// directory, no copy of the INF.
void ExpectNothingLeft(const TestMachine &machine) {
  // These are the files kGoodInf copies; a file added there belongs in this list too. Only the
  // driver directory itself is looked at, not its subfolders.
  for (const char *file : {"tldraw.dll", "tlui.dll", "tl460.dat", "tlres.dll", "tlhelp.hlp"})
    EXPECT_FALSE(fs::exists(machine.HostPath(std::string("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\") + file))) << file;
  // oem0.inf is the name a first add would use, so this check suits only a machine where no add
  // has succeeded before.
  EXPECT_FALSE(fs::exists(machine.HostPath("C:\\WINNT\\INF\\oem0.inf")));
}

TEST_F(NpsdTest, FilesOfOtherFoldersArePlacedThereNotWithTheDriver) {
  std::string inf = Replace(kGoodInf, "CopyFiles=TL460.Files,", "CopyFiles=TL460.Files, TL460.Port,");
  // Id 12 sends TL460.Port to system32\drivers, while TL460.Files falls under the default, the
  // printer driver directory. tlres.dll is in both sections, so it must arrive in both places.
  inf = Replace(inf, "[SourceDisksNames]",
                "[TL460.Port]\r\nportdrv.sys\r\ntlres.dll\r\n\r\n"
                "[DestinationDirs]\r\nDefaultDestDir=66000\r\nTL460.Port=12\r\n\r\n[SourceDisksNames]");
  // A copied file missing from [SourceDisksFiles] would fail the add with eNPSD_FILE_MISSING.
  inf = Replace(inf, "tlres.dll=1\r\n", "tlres.dll=1\r\nportdrv.sys=1\r\n");
  WriteDisk(inf);
  machine.WriteFile(std::string(kFolder) + "portdrv.sys", "a port driver");
  ASSERT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460", 1), eSUCCESS);
  // The same file may go to two folders.
  EXPECT_EQ(machine.ReadFile("C:\\WINNT\\system32\\drivers\\portdrv.sys"), "a port driver");
  EXPECT_EQ(machine.ReadFile("C:\\WINNT\\system32\\drivers\\tlres.dll"), "contents of tlres.dll");
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char *>("Tintline 460"), &printer, nullptr));
  DWORD needed = 0;
  GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 3, buffer.data(), needed, &needed));
  ClosePrinter(printer);
  std::string dependent;
  for (const char *p = reinterpret_cast<DRIVER_INFO_3A *>(buffer.data())->pDependentFiles; p && *p; p += strlen(p) + 1)
    dependent += std::string(p) + ";";
  // A file placed elsewhere is no part of the driver. tlres.dll still is, through its copy in the
  // driver directory.
  EXPECT_EQ(dependent.find("portdrv.sys"), std::string::npos) << dependent;
  EXPECT_NE(dependent.find("tlres.dll"), std::string::npos) << dependent;
}

TEST_F(NpsdTest, AMissingDriverFileFailsTheAddAndLeavesNothing) {
  struct Case {
    const char *what;
    std::function<void(NpsdTest &)> disk;
  } cases[] = {
      {"a file not listed on the disk", [](NpsdTest &t) { t.WriteDisk(Replace(kGoodInf, "tlres.dll=1\r\n", "")); }},
      {"a listed file missing",
       [](NpsdTest &t) {
         t.WriteDisk(kGoodInf);
         ASSERT_TRUE(DeleteFileA((std::string(kFolder) + "tlres.dll").c_str()));
       }},
      {"the last listed file missing",
       [](NpsdTest &t) {
         t.WriteDisk(kGoodInf);
         // This file comes last in CopyFiles, after four that are present, so an add that copied
         // as it went would have those four to remove.
         ASSERT_TRUE(DeleteFileA((std::string(kFolder) + "tlhelp.hlp").c_str()));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(machine.HostPath("C:\\Disk\\enu"));
    c.disk(*this);
    EXPECT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460", 1), eNPSD_FILE_MISSING);
    // The cases share one printer name, so a printer left by one would turn the next result into
    // eNPSD_NAME_TAKEN.
    EXPECT_EQ(isUnique("Tintline 460"), eSUCCESS);
    ExpectNothingLeft(machine);
  }
}

TEST_F(NpsdTest, ADataFileThatIsNotModelDataFailsTheAddAndLeavesNothing) {
  const std::string model = DatBuilder().Model("Tintline 460", 1).Build();
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", model.substr(0, model.size() / 2)},
      {"not model data at all", "contents of tl460.dat"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WriteDisk(kGoodInf);
    // Must follow WriteDisk, which writes a good data file under the same name.
    machine.WriteFile(std::string(kFolder) + "tl460.dat", c.bytes);
    EXPECT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460", 1), eNPSD_DATA_DAMAGED);
    EXPECT_EQ(isUnique("Tintline 460"), eSUCCESS);
    ExpectNothingLeft(machine);
  }
}

TEST_F(NpsdTest, ARefusedPrinterLeavesNoStagedCopies) {
  WriteDisk(kGoodInf);
  // The port does not exist, so the driver is accepted and the add fails one stage later, at the
  // printer. Only the staged files are checked afterwards, not the copy of the INF.
  EXPECT_EQ(addPrinter("Tintline 460", kInf, "NOPORT:", "c", "l", "Tintline 460", 1), eNPSD_PRINTER_FAILED);
  EXPECT_EQ(isUnique("Tintline 460"), eSUCCESS);
  for (const char *file : {"tldraw.dll", "tlui.dll", "tl460.dat", "tlres.dll", "tlhelp.hlp"})
    EXPECT_FALSE(fs::exists(machine.HostPath(std::string("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\") + file))) << file;
}

TEST_F(NpsdTest, AnIdenticalInfReusesItsCopy) {
  WriteDisk(kGoodInf);
  ASSERT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460", 1), eSUCCESS);
  // The printer name has to differ, or the add would stop at eNPSD_NAME_TAKEN before showing
  // anything about the INF.
  ASSERT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460 (2)", 1), eSUCCESS);
  EXPECT_EQ(machine.ReadFile("C:\\WINNT\\INF\\oem0.inf"), kGoodInf);
  EXPECT_FALSE(fs::exists(machine.HostPath("C:\\WINNT\\INF\\oem1.inf")));
  // Another INF gets a copy of its own.
  std::string other = Replace(kGoodInf, "; driver INF of a test model", "; driver INF of a test model, second edition");
  // Only a comment line differs, so the driver is the same and the content of the INF alone calls
  // for a second copy, oem1.inf.
  machine.WriteFile(kInf, other);
  ASSERT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460 (3)", 1), eSUCCESS);
  EXPECT_EQ(machine.ReadFile("C:\\WINNT\\INF\\oem1.inf"), other);
}

TestMachine::Options User() {
  TestMachine::Options options;
  options.admin = false;
  return options;
}

// The same fixture on a machine whose user is not an administrator, so that the spooler refuses to
// install a driver.
class NpsdUserTest : public NpsdTest {
 public:
  NpsdUserTest() : NpsdTest(User()) {}
};

TEST_F(NpsdUserTest, ARefusedDriverLeavesNoStagedCopies) {
  WriteDisk(kGoodInf);
  // The INF and files are good, so the refusal comes from the spooler, after the point where files
  // may have been staged.
  EXPECT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460", 1), eNPSD_DRIVER_FAILED);
  ExpectNothingLeft(machine);
}

TEST_F(NpsdTest, RefusesBadArguments) {
  WriteDisk(kGoodInf);
  EXPECT_EQ(addPrinter("Tintline 460", kInf, "LPT1:", "c", "l", "Tintline 460", 0), eNPSD_BAD_ARGUMENT);
  EXPECT_EQ(addPrinter("Tintline 460", kInf, "", "c", "l", "Tintline 460", 1), eNPSD_BAD_ARGUMENT);
  // All arguments are present here, so the answer is about the INF's models and not
  // eNPSD_BAD_ARGUMENT.
  EXPECT_EQ(addPrinter("Tintline 470", kInf, "LPT1:", "c", "l", "Tintline 470", 1), eNPSD_NO_DRIVER);
  EXPECT_EQ(isUnique(""), eNPSD_BAD_ARGUMENT);
  // Confirms that the refused calls above did not add the printer on the way.
  EXPECT_EQ(isUnique("Tintline 460"), eSUCCESS);
}

TEST_F(NpsdTest, AcceptsAnExistingSupportFolderOnly) {
  // Writing a file is what brings the util folder into being.
  machine.WriteFile("C:\\Disk\\util\\readme.txt", "x");
  EXPECT_EQ(setUtilPath("C:\\Disk\\util"), eSUCCESS);
  // A path that does not exist and a null path get different codes.
  EXPECT_EQ(setUtilPath("C:\\Disk\\none"), eNPSD_FILE_MISSING);
  EXPECT_EQ(setUtilPath(nullptr), eNPSD_BAD_ARGUMENT);
}

}  // namespace
