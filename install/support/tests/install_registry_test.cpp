#include <thread>

#include "logged_test.h"

namespace {

const char kKey[] = "SOFTWARE\\Tolvane\\QLX\\Glue\\Test";

void RawSet(const char *path, const char *name, DWORD type, const void *data, DWORD size) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void RawCreate(const char *path) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

bool KeyExists(const char *path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

using RegistryTest = LoggedTest;

TEST_F(RegistryTest, StringsRoundTripAndAnEmptyStringIsNeverWritten) {
  CKvCiString value;
  EXPECT_TRUE(RegSetStringValue(kKey, "Name", "Model X (2)"));
  EXPECT_TRUE(RegGetStringValue(kKey, "NAME", &value));
  EXPECT_EQ(value, "Model X (2)");

  EXPECT_FALSE(RegSetStringValue(kKey, "Empty", ""));
  EXPECT_TRUE(LogHas("Error --> sValueData.empty()"));
  EXPECT_FALSE(LogHas("RegSetStringValue ("));
  ClearLog();
  EXPECT_FALSE(RegGetStringValue(kKey, "Empty", &value, false));
  EXPECT_TRUE(LogHas("Error --> lResult != ERROR_SUCCESS"));
  EXPECT_FALSE(LogHas("RegGetStringValue ("));

  // Stored by someone else: empty, and without its terminator.
  RawSet(kKey, "Blank", REG_SZ, "", 1);
  EXPECT_TRUE(RegGetStringValue(kKey, "Blank", &value));
  EXPECT_EQ(value, "");
  RawSet(kKey, "Bare", REG_SZ, "abc", 3);
  EXPECT_TRUE(RegGetStringValue(kKey, "Bare", &value));
  EXPECT_EQ(value, "abc");
}

TEST_F(RegistryTest, ReadsRefuseOtherTypesWithoutAReportLine) {
  DWORD four = 4;
  RawSet(kKey, "Expand", REG_EXPAND_SZ, "%TEMP%", 7);
  RawSet(kKey, "Multi", REG_MULTI_SZ, "a\0b\0", 5);
  RawSet(kKey, "Binary", REG_BINARY, &four, 4);
  RawSet(kKey, "Short", REG_DWORD, &four, 2);
  struct Case {
    const char *name;
    bool asString;
    const char *check;
  } cases[] = {
      {"Expand", true, "dwType != REG_SZ"},
      {"Multi", true, "dwType != REG_SZ"},
      {"Binary", false, "dwType != REG_DWORD"},
      {"Short", false, "(cbData == 0) || (cbData != sizeof(DWORD))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    CKvCiString text;
    DWORD number = 0;
    EXPECT_FALSE(c.asString ? RegGetStringValue(kKey, c.name, &text) : RegGetDwordValue(kKey, c.name, &number));
    EXPECT_TRUE(LogHas(std::string("Error --> ") + c.check));
    EXPECT_FALSE(LogHas("Failed, lResult"));
  }
}

TEST_F(RegistryTest, FailedCallsReportTheirResult) {
  CKvCiString text;
  DWORD number;
  EXPECT_FALSE(RegGetStringValue("SOFTWARE\\Missing", "V", &text));
  EXPECT_TRUE(LogHas("RegGetStringValue (SOFTWARE\\Missing, V) Failed, lResult = 0x00000002"));
  EXPECT_FALSE(RegGetDwordValue("SOFTWARE\\Missing", "V", &number));
  EXPECT_TRUE(LogHas("RegGetDwordValue (SOFTWARE\\Missing, V) Failed, lResult = 0x00000002"));
  RawCreate(kKey);
  EXPECT_FALSE(RegDeleteValue(kKey, "Absent"));
  EXPECT_TRUE(LogHas("RegDeleteValue (SOFTWARE\\Tolvane\\QLX\\Glue\\Test, Absent) Failed, lResult = 0x00000002"));
  ClearLog();
  EXPECT_FALSE(RegGetStringValue("", "V", &text));
  EXPECT_FALSE(RegGetStringValue(kKey, "", &text));
  EXPECT_FALSE(RegGetStringValue(kKey, "V", nullptr));
  EXPECT_FALSE(RegSetDwordValue("", "V", 1));
  std::string log = LogText();
  EXPECT_NE(log.find("Error --> sPath.empty()"), std::string::npos);
  EXPECT_NE(log.find("Error --> sValueName.empty()"), std::string::npos);
  EXPECT_NE(log.find("Error --> psValueData == 0"), std::string::npos);
  EXPECT_EQ(log.find("Failed, lResult"), std::string::npos);
}

TEST_F(RegistryTest, DwordsAndBinariesRoundTrip) {
  DWORD number = 0;
  EXPECT_TRUE(RegSetDwordValue(kKey, "StatusCode", 0x2006));
  EXPECT_TRUE(RegGetDwordValue(kKey, "statuscode", &number));
  EXPECT_EQ(number, 0x2006u);
  EXPECT_TRUE(RegDeleteValue(kKey, "StatusCode"));
  EXPECT_FALSE(RegGetDwordValue(kKey, "StatusCode", &number, false));

  const BYTE zero[4] = {0, 0, 0, 0};
  EXPECT_TRUE(RegSetBinaryValue(kKey, "ConfigFlags", zero, 4));
  BYTE read[8];
  DWORD type = 0, size = sizeof read;
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "ConfigFlags", nullptr, &type, read, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 4u);
  EXPECT_FALSE(RegSetBinaryValue(kKey, "X", nullptr, 4));
  EXPECT_FALSE(RegSetBinaryValue(kKey, "X", zero, 0));
  EXPECT_TRUE(LogHas("Error --> pbData == 0"));
  EXPECT_TRUE(LogHas("Error --> cbData == 0"));
}

TEST_F(RegistryTest, RetriedReadStopsAtTheRetryCountOrTheSleepBudget) {
  struct Case {
    int retries;
    DWORD budget;
    const char *stop;
    const char *report;
  } cases[] = {
      {3, 2000, "(iRetry + 1) > nMaxRetries", "Failed After 3 Retries and 600 Milliseconds"},
      {3, 250, "(TotalSleepTime + (iRetry * 100)) > MaxSleepTime", "Failed After 1 Retries and 100 Milliseconds"},
      {0, 2000, "(iRetry + 1) > nMaxRetries", "Failed After 0 Retries and 0 Milliseconds"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report);
    ClearLog();
    DWORD value = 0;
    DWORD start = GetTickCount();
    EXPECT_FALSE(RegRetryGetDwordValue(kKey, "kolttimeout", &value, c.retries, c.budget));
    DWORD slept = GetTickCount() - start;
    std::string log = LogText();
    EXPECT_NE(log.find(std::string("Error --> ") + c.stop), std::string::npos);
    EXPECT_NE(log.find(std::string("RegRetryGetDwordValue (SOFTWARE\\Tolvane\\QLX\\Glue\\Test, kolttimeout) ") + c.report),
              std::string::npos)
        << log;
    // Every read reports its own failure.
    size_t reads = 0;
    for (size_t at = log.find("RegGetDwordValue ("); at != std::string::npos; at = log.find("RegGetDwordValue (", at + 1))
      ++reads;
    EXPECT_EQ(reads, static_cast<size_t>(c.retries == 3 && c.budget == 2000 ? 4 : c.retries == 3 ? 2 : 1));
    EXPECT_LT(slept, 2000u);
  }
  ClearLog();
  DWORD value = 0;
  EXPECT_FALSE(RegRetryGetDwordValue("", "kolttimeout", &value, 3, 2000));
  EXPECT_TRUE(LogHas("RegRetryGetDwordValue (NULL, kolttimeout) Failed After 0 Retries and 0 Milliseconds"));
}

TEST_F(RegistryTest, RetriedReadFindsAValueWrittenMeanwhile) {
  std::thread writer([] {
    Sleep(150);
    HKEY key;
    DWORD seconds = 180;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(key, "kolttimeout", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&seconds), 4);
      RegCloseKey(key);
    }
  });
  DWORD value = 0;
  bool found = RegRetryGetDwordValue(kKey, "kolttimeout", &value, 3, 2000);
  writer.join();
  EXPECT_TRUE(found);
  EXPECT_EQ(value, 180u);
  EXPECT_FALSE(LogHas("RegRetryGetDwordValue ("));
}

TEST_F(RegistryTest, DeletesKeys) {
  RawCreate("SOFTWARE\\X\\A\\A1\\A11");
  RawCreate("SOFTWARE\\X\\A\\A2");
  RawCreate("SOFTWARE\\X\\B");
  DWORD one = 1;
  RawSet("SOFTWARE\\Y", "v", REG_DWORD, &one, 4);

  EXPECT_FALSE(RegDeleteKey("SOFTWARE\\X", false));  // subkeys prevent it
  EXPECT_TRUE(KeyExists("SOFTWARE\\X\\A\\A1\\A11"));
  EXPECT_TRUE(RegDeleteKey("SOFTWARE\\Y", false));  // values do not
  EXPECT_FALSE(KeyExists("SOFTWARE\\Y"));
  EXPECT_TRUE(RegDeleteKey("SOFTWARE\\X\\", true));  // one trailing backslash is dropped
  EXPECT_FALSE(KeyExists("SOFTWARE\\X"));
  EXPECT_TRUE(KeyExists("SOFTWARE"));

  ClearLog();
  EXPECT_FALSE(RegDeleteKey("SOFTWARE", true));
  EXPECT_TRUE(LogHas("Error --> isRegKey == CKvCiString::npos"));
  EXPECT_TRUE(LogHas("RegDeleteKey (SOFTWARE) Failed, lResult = 0xffffffff"));
  EXPECT_TRUE(KeyExists("SOFTWARE"));
  ClearLog();
  EXPECT_FALSE(RegDeleteKey("SOFTWARE\\Missing", true));
  EXPECT_TRUE(LogHas("RegDeleteKey (SOFTWARE\\Missing) Failed, lResult = 0xffffffff"));
  ClearLog();
  EXPECT_FALSE(RegDeleteKey("", true));
  EXPECT_TRUE(LogHas("Error --> sPath.empty()"));
  EXPECT_FALSE(LogHas("RegDeleteKey ("));
  EXPECT_FALSE(RegDeleteKey("\\", true));
  EXPECT_TRUE(LogHas("Error --> isRegKey == CKvCiString::npos"));
  EXPECT_FALSE(RegDeleteKey("SOFTWARE\\\\", true));
  EXPECT_TRUE(LogHas("Error --> sSubkey.empty()"));
}

TEST_F(RegistryTest, TellsWhetherAKeyIsEmpty) {
  DWORD one = 1;
  RawCreate("SOFTWARE\\E\\Bare");
  RawSet("SOFTWARE\\E\\Values", "v", REG_DWORD, &one, 4);
  RawCreate("SOFTWARE\\E\\Parent\\Child");
  struct Case {
    const char *path;
    bool countValues;
    bool empty;
  } cases[] = {
      {"SOFTWARE\\E\\Bare", true, true},     {"SOFTWARE\\E\\Values", false, true},   {"SOFTWARE\\E\\Values", true, false},
      {"SOFTWARE\\E\\Parent", false, false}, {"SOFTWARE\\E\\Missing", false, false},
  };
  for (const Case &c : cases) EXPECT_EQ(RegKeyIsEmpty(c.path, c.countValues), c.empty) << c.path;
  // A missing key is not a failure worth a line.
  EXPECT_FALSE(LogHas("Error"));
}

}  // namespace
