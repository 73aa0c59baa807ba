#include "logged_test.h"

namespace {

using quiv::testing::TestMachine;
using UtilsTest = LoggedTest;

TEST_F(UtilsTest, FindsSwitchValuesInBothForms) {
  struct Case {
    const char *line;
    const char *key;
    const char *value;  // nullptr: not found
    const char *check;  // the logged check of a failure
  } cases[] = {
      {"-printerdriver=Model X -port=LPT1:", "printerdriver", "Model X", nullptr},
      {"-printerdriver=Model X -port=LPT1:", "port", "LPT1:", nullptr},
      {"-p -v printerdriver=Model X -v port=LPT1:", "printerdriver", "Model X", nullptr},
      {"-p -v printerdriver=Model X -v port=LPT1:", "PORT", "LPT1:", nullptr},
      {"-PRINTERDRIVER=Model X", "printerdriver", "Model X", nullptr},
      {"-printerdriver=  Model  X   -port=LPT1:", "printerdriver", "Model  X", nullptr},
      {"-port=LPT1:   ", "port", "LPT1:   ", nullptr},
      {"-product=Color-Jet 460 -port=LPT1:", "product", "Color-Jet 460", nullptr},
      {"-corunkolt=false -product=P", "runkolt", "false", nullptr},
      {"-a= -b=c", "a", "", nullptr},
      {"port=LPT1: product=X", "port", nullptr, "isValue == CKvCiString::npos"},
      {"-x -port=", "port", nullptr, "isCmdLine >= sCmdLine.length()"},
      {"-port=   ", "port", nullptr, "isCmdLine == CKvCiString::npos"},
      {"-product=P", "port", nullptr, "isCmdLine == CKvCiString::npos"},
      {"", "port", nullptr, "sCmdLine.empty()"},
      {"-port=LPT1:", "", nullptr, "sKey.empty()"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.key);
    ClearLog();
    CKvCiString value = "untouched";
    EXPECT_EQ(FindCmdLineVar(c.line, c.key, &value), c.value != nullptr);
    if (c.value) {
      EXPECT_STREQ(value.c_str(), c.value);
    } else {
      EXPECT_TRUE(LogHas(std::string("Error --> ") + c.check)) << LogText();
    }
  }
}

TEST_F(UtilsTest, ParametersComeFromTheCommandLineThenTheDriverKey) {
  const char *key = "SOFTWARE\\Tolvane\\QLX\\Glue\\Model X";
  ASSERT_TRUE(RegSetStringValue(key, "languagedir", "deu"));
  ASSERT_TRUE(RegSetStringValue(key, "osdir", "Win_NT"));
  struct Case {
    const char *line;
    const char *driver;
    const char *name;
    const char *value;
    const char *check;
  } cases[] = {
      {"-languagedir=rus -port=LPT1:", "Model X", "languagedir", "rus", nullptr},
      {"-port=LPT1:", "Model X", "languagedir", "deu", nullptr},
      {"", "Model X", "osdir", "Win_NT", nullptr},
      {"-languagedir= -port=LPT1:", "Model X", "languagedir", nullptr, "sParameterValue.empty()"},
      {"-port=LPT1:", "", "languagedir", nullptr, "sDriverName.empty()"},
      {"-port=LPT1:", "Model X", "infpath", nullptr, "lResult != ERROR_SUCCESS"},
      {"-port=LPT1:", "Model X", "", nullptr, "sParameterName.empty()"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.name);
    ClearLog();
    CKvCiString value;
    EXPECT_EQ(GetParameter(c.line, c.driver, c.name, &value), c.value != nullptr);
    EXPECT_EQ(IsParameterSet(c.line, c.driver, c.name), c.value != nullptr);
    if (c.value) {
      EXPECT_STREQ(value.c_str(), c.value);
    } else {
      EXPECT_TRUE(LogHas(std::string("Error --> ") + c.check));
    }
    EXPECT_FALSE(LogHas("RegGetStringValue ("));
  }
}

TEST_F(UtilsTest, SplitsPaths) {
  struct Case {
    const char *pathname;
    const char *folder;  // nullptr: GetPath fails
    const char *file;    // nullptr: GetFilenameFromPathname fails
  } cases[] = {
      {"C:\\Disk\\drivlink.exe", "C:\\Disk\\", "drivlink.exe"},
      {"drivlink.exe", nullptr, "drivlink.exe"},
      {"C:\\Disk\\", "C:\\Disk\\", nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pathname);
    CKvCiString folder, file;
    EXPECT_EQ(GetPath(c.pathname, &folder), c.folder != nullptr);
    if (c.folder) {
      EXPECT_STREQ(folder.c_str(), c.folder);
    }
    EXPECT_EQ(GetFilenameFromPathname(c.pathname, &file), c.file != nullptr);
    if (c.file) {
      EXPECT_STREQ(file.c_str(), c.file);
    }
  }
  // The output may be the input.
  CKvCiString same = "C:\\a\\b.inf";
  EXPECT_TRUE(GetFilenameFromPathname(same, &same));
  EXPECT_STREQ(same.c_str(), "b.inf");
}

TEST_F(UtilsTest, MakesFullPathNames) {
  CKvCiString full;
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINNT"));
  EXPECT_TRUE(GetFullPathName("drivlink.exe", &full));
  EXPECT_STREQ(full.c_str(), "C:\\WINNT\\drivlink.exe");
  EXPECT_TRUE(GetFullPathName("C:\\a\\..\\b\\c.exe", &full));
  EXPECT_STREQ(full.c_str(), "C:\\b\\c.exe");
  EXPECT_FALSE(GetFullPathName("", &full));
  EXPECT_TRUE(LogHas("Error --> sFilename.empty()"));
}

TEST_F(UtilsTest, MakesTheDefaultPluginFolderFromAnEightDotThreeName) {
  struct Case {
    const char *product;
    const char *folder;
  } cases[] = {
      {"ColorModel12", "C:\\Disk\\util\\ColorMod.el1\\"},
      {"Tintline", "C:\\Disk\\util\\Tintline\\"},
      {"Tintline4", "C:\\Disk\\util\\Tintline.4\\"},
      {"TL460", "C:\\Disk\\util\\TL460\\"},
      {"Tintline 460 Series", "C:\\Disk\\util\\Tintline. 46\\"},
  };
  for (const Case &c : cases) {
    CKvCiString folder;
    EXPECT_TRUE(GetDefaultPluginPath("C:\\Disk\\", c.product, &folder));
    EXPECT_STREQ(folder.c_str(), c.folder);
  }
  CKvCiString folder;
  EXPECT_FALSE(GetDefaultPluginPath("C:\\Disk\\", "", &folder));
  EXPECT_TRUE(LogHas("Error --> sProduct.empty()"));
}

TEST_F(UtilsTest, ClassifiesTheWindowsVersionAndFindsItsFolders) {
  struct Case {
    quiv::OsKind os;
    OsVersionType type;
    const char *windows;
    const char *system;
  } cases[] = {
      {quiv::OsKind::Win95, OsVersionType_Win95, "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\"},
      {quiv::OsKind::Win98, OsVersionType_Win98, "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\"},
      {quiv::OsKind::WinMe, OsVersionType_WinMe, "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\"},
      {quiv::OsKind::Nt4, OsVersionType_WinNT4, "C:\\WINNT\\", "C:\\WINNT\\system32\\"},
      {quiv::OsKind::Win2000, OsVersionType_Win2K, "C:\\WINNT\\", "C:\\WINNT\\system32\\"},
  };
  for (const Case &c : cases) {
    TestMachine::Options options;
    options.os = c.os;
    TestMachine m(options);
    EXPECT_EQ(GetOsVersion(), c.type);
    CKvCiString windows, system, inf;
    EXPECT_TRUE(GetWindowsPath(&windows));
    EXPECT_TRUE(GetSystemPath(&system));
    EXPECT_TRUE(GetWindowsInfPath(&inf));
    EXPECT_STREQ(windows.c_str(), c.windows);
    EXPECT_STREQ(system.c_str(), c.system);
    EXPECT_EQ(std::string(inf.c_str()), std::string(c.windows) + "inf\\");
  }
}

TEST_F(UtilsTest, TestsFilesAndTheirContent) {
  machine->WriteFile("C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf", std::string("[Version]\r\nInfID=KVTL460", 25));
  machine->WriteFile("C:\\Disk\\zero.bin", std::string("head\0KVTL460", 12));
  machine->WriteFile("C:\\Disk\\empty.txt", "");
  struct Case {
    const char *path;
    bool present;
  } present[] = {
      {"C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf", true},
      {"c:\\disk\\ENU", true},
      {"C:\\Disk\\enu\\", true},
      {"C:\\Disk\\missing\\", false},
      {"C:\\Disk\\none", false},
      {"", false},
  };
  for (const Case &c : present) EXPECT_EQ(IsFilePresent(c.path), c.present) << c.path;

  struct Text {
    const char *path;
    const char *text;
    bool found;
  } texts[] = {
      {"C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf", "kvtl460", true},  // ends at the file's last byte
      {"C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf", "[version]", true},
      {"C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf", "KVTL4600", false},
      {"C:\\Disk\\zero.bin", "KVTL460", false},  // only up to the first NUL
      {"C:\\Disk\\zero.bin", "head", true},
      {"C:\\Disk\\empty.txt", "x", false},
      {"C:\\Disk\\none", "x", false},
      {"C:\\Disk\\zero.bin", "", false},
  };
  for (const Text &t : texts) EXPECT_EQ(IsTextInFile(t.path, t.text), t.found) << t.path << " / " << t.text;
  EXPECT_FALSE(LogHas("Error"));
}

TEST_F(UtilsTest, DeletesFilesByForceAndByMaskAndContent) {
  machine->WriteFile("C:\\WINNT\\INF\\oem1.inf", "InfID=KVTL460\r\n");
  machine->WriteFile("C:\\WINNT\\INF\\oem2.inf", "InfID=OTHER\r\n");
  machine->WriteFile("C:\\WINNT\\INF\\kv1.inf", "kvtl460");
  ASSERT_TRUE(SetFileAttributesA("C:\\WINNT\\INF\\oem1.inf", FILE_ATTRIBUTE_READONLY));

  EXPECT_TRUE(FindAndDeleteFiles("C:\\WINNT\\INF\\oem*.inf", "KVTL460"));
  EXPECT_FALSE(IsFilePresent("C:\\WINNT\\INF\\oem1.inf"));
  EXPECT_TRUE(IsFilePresent("C:\\WINNT\\INF\\oem2.inf"));
  EXPECT_TRUE(IsFilePresent("C:\\WINNT\\INF\\kv1.inf"));
  EXPECT_TRUE(LogHas("ForceDeleteFile (C:\\WINNT\\INF\\oem1.inf) Success"));
  EXPECT_TRUE(LogHas("FindAndDeleteFiles (C:\\WINNT\\INF\\oem*.inf, KVTL460) Successful"));

  struct Case {
    const char *mask;
    const char *text;
    const char *check;
  } failures[] = {
      {"C:\\WINNT\\INF\\zorvik*.inf", "KVTL460", "hFindFile == INVALID_HANDLE_VALUE"},
      {"C:\\WINNT\\INF\\*.inf", "", "sSearchText.empty()"},  // would delete every INF
      {"", "KVTL460", "sSearchCriteria.empty()"},
      {"oem*.inf", "KVTL460", "GetPath( sSearchCriteria, &sPath ) == false"},
  };
  for (const Case &c : failures) {
    ClearLog();
    EXPECT_FALSE(FindAndDeleteFiles(c.mask, c.text));
    EXPECT_TRUE(LogHas(std::string("Error --> ") + c.check)) << c.mask;
    EXPECT_TRUE(LogHas("FindAndDeleteFiles (" + std::string(*c.mask ? c.mask : "NULL") + ", " + (*c.text ? c.text : "NULL") +
                       ") Failed"));
  }
  EXPECT_TRUE(IsFilePresent("C:\\WINNT\\INF\\oem2.inf"));

  ClearLog();
  EXPECT_FALSE(ForceDeleteFile("C:\\WINNT\\INF\\oem1.inf"));
  EXPECT_TRUE(LogHas("Error --> IsFilePresent( sPathname ) == false"));
  EXPECT_TRUE(LogHas("ForceDeleteFile (C:\\WINNT\\INF\\oem1.inf) Failed"));
}

TEST_F(UtilsTest, DeletesTheDriverDatabaseFilesOfTheInfFolder) {
  TestMachine::Options options;
  options.os = quiv::OsKind::Win98;
  TestMachine m(options);
  m.WriteFile("C:\\WINDOWS\\INF\\drvidx.bin", "x");
  EXPECT_TRUE(DeleteDrvDataFiles());
  EXPECT_FALSE(IsFilePresent("C:\\WINDOWS\\INF\\drvidx.bin"));
  EXPECT_TRUE(LogHas("ForceDeleteFile (C:\\WINDOWS\\inf\\drvdata.bin) Failed"));
}

}  // namespace
