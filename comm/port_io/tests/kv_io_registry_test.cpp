// The port drivers' configuration keys: the root by OS kind and port, the
// model keys, values, removals, and what a user who is no administrator
// may still see.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv_io_registry.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

// Opens the driver configuration through KVIoRegistry, by port and model name or by port and
// module number, and checks the outcome with plain registry calls that do not go through the
// class. The constructor does the opening and keeps its result, so GetError has to be read before
// the other methods are used. Keys are created only when the last constructor argument is TRUE.
// Objects in one test share the machine's registry, so later ones see what earlier ones wrote.
TestMachine::Options On(quiv::OsKind os, bool admin = true) {
  TestMachine::Options options;
  options.os = os;
  options.admin = admin;
  return options;
}

// False for a failed open of whatever kind, so a key that may not be read looks the same as a
// missing one.
bool KeyExists(const std::string &path) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Returns the stored bytes cut to their real size, so the closing zeros can be compared too. A
// missing key or value gives an empty vector, and so does data over 64 bytes, because the query
// then fails.
std::vector<BYTE> RawValue(const std::string &key, const char *name, DWORD *type) {
  HKEY k;
  std::vector<BYTE> data(64);
  DWORD size = static_cast<DWORD>(data.size());
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  LONG rc = RegQueryValueExA(k, name, nullptr, type, data.data(), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return {};
  data.resize(size);
  return data;
}

const char kModelKey[] = "System\\CurrentControlSet\\Services\\Dravn00\\Parameters\\StaticDeviceConfig\\TL460";

}  // namespace

TEST(KVIoRegistryTest, TheRootByOsKindAndPort) {
  struct Case {
    quiv::OsKind os;
    const char *port;
    const char *root;  // null: error 87
  } cases[] = {
      {quiv::OsKind::Win95, "LPT1", "System\\CurrentControlSet\\Services\\VxD"},
      {quiv::OsKind::Win95, "USB/M/S", nullptr},
      {quiv::OsKind::Win98, "LPT1", "System\\CurrentControlSet\\Services\\VxD"},
      {quiv::OsKind::Win98, "USB/M/S", "System\\CurrentControlSet\\Services"},
      {quiv::OsKind::Nt4, "LPT1", "System\\CurrentControlSet\\Services"},
      {quiv::OsKind::Win2000, "USB/M/S", "System\\CurrentControlSet\\Services"},
  };
  for (const Case &c : cases) {
    TestMachine machine(On(c.os));
    // TRUE creates the model key, so its place in the registry shows which root was chosen. For a
    // USB port Windows 98 uses the plain services key and not the one under VxD.
    KVIoRegistry reg(c.port, "TL460", TRUE);
    if (!c.root) {
      EXPECT_EQ(reg.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.port;
      continue;
    }
    EXPECT_EQ(reg.GetError(), 0u) << c.port;
    EXPECT_TRUE(KeyExists(std::string(c.root) + "\\Dravn00\\Parameters\\StaticDeviceConfig\\TL460")) << c.port;
  }
}

TEST(KVIoRegistryTest, ModelKeysAndTheirValues) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  {
    // Without TRUE a missing model key is an error and is not created, which makes this form
    // usable as a test for existence.
    KVIoRegistry missing("LPT1", "TL460");
    EXPECT_EQ(missing.GetError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  KVIoRegistry reg("LPT1", "TL460", TRUE);
  ASSERT_EQ(reg.GetError(), 0u);
  EXPECT_EQ(reg.SetDwordValue("EnableSafeMode", 2), 0);
  // The UTF-16 overloads write into the same key as the char ones; the tests mix both on purpose.
  EXPECT_EQ(reg.SetDwordValue(u"MaximumDataLinkOutputMode", 6), 0);
  EXPECT_EQ(reg.SetStringValue("Single", "abc", FALSE), 0);
  EXPECT_EQ(reg.SetStringValue("Multi", "abc", TRUE), 0);
  const BYTE bytes[] = {1, 2, 255};
  EXPECT_EQ(reg.SetBinaryValue(u"Blob", bytes, 3), 0);
  DWORD type = 0;
  EXPECT_EQ(RawValue(kModelKey, "Single", &type), (std::vector<BYTE>{'a', 'b', 'c', 0}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // As a list, "abc" needs a zero for the string and one more for the end of the list: 5 bytes,
  // against 4 for the single string.
  EXPECT_EQ(RawValue(kModelKey, "Multi", &type), (std::vector<BYTE>{'a', 'b', 'c', 0, 0}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));

  // The existence test's object reads, and writes when asked to.
  KVIoRegistry existing("LPT1", "TL460");
  ASSERT_EQ(existing.GetError(), 0u);
  DWORD value = 0;
  EXPECT_EQ(existing.GetDwordValue(u"EnableSafeMode", &value), 0);
  EXPECT_EQ(value, 2u);
  char text[8] = "unset";
  DWORD size = sizeof text;
  EXPECT_EQ(existing.GetStringValue("Single", text, &size), 0);
  EXPECT_STREQ(text, "abc");
  // The size returned includes the closing zero. A buffer of 2 is therefore too small for the
  // three letters and gives ERROR_MORE_DATA.
  EXPECT_EQ(size, 4u);
  size = 2;
  EXPECT_EQ(existing.GetStringValue("Single", text, &size), ERROR_MORE_DATA);
  // The size is both input and output, so it has to be set again after the call that failed.
  size = sizeof text;
  // A number read as a string is refused by its type, even though its 4 bytes would fit the
  // buffer.
  EXPECT_EQ(existing.GetStringValue("EnableSafeMode", text, &size), ERROR_INVALID_DATA);
  EXPECT_EQ(existing.GetStringValue(u"Missing", text, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(existing.SetDwordValue("EnableSafeMode", 1), 0);
  EXPECT_EQ(existing.GetDwordValue("EnableSafeMode", &value), 0);
  EXPECT_EQ(value, 1u);

  // The starting numbers differ from the expected ones, so a query that wrote nothing would be
  // noticed.
  DWORD subKeys = 9, values = 0;
  EXPECT_EQ(existing.QueryKeyInfo(&subKeys, nullptr, &values, nullptr, nullptr, FALSE), 0);
  EXPECT_EQ(subKeys, 0u);
  // Five names were written: two numbers, two strings and the binary value. Writing EnableSafeMode
  // again replaced it and added none.
  EXPECT_EQ(values, 5u);
}

TEST(KVIoRegistryTest, ModelNamesThatWouldReachOtherKeysAreRefused) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  // A backslash separates registry keys, so "A\\B" would create two levels and dots with
  // backslashes could name a place outside the model keys. An empty name would stand for the
  // parent key itself.
  for (const char *model : {"", "..\\..\\Other", "A\\B"}) {
    KVIoRegistry reg("LPT1", model, TRUE);
    EXPECT_EQ(reg.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << model;
  }
  // Registry key names hold at most 255 characters, so 500 is refused before a key is made.
  std::string longName(500, 'M');
  KVIoRegistry tooLong("LPT1", longName.c_str(), TRUE);
  EXPECT_EQ(tooLong.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  KVIoRegistry nothing(nullptr, "TL460", TRUE);
  EXPECT_EQ(nothing.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(KVIoRegistryTest, AUserWhoMayNotWriteStillSeesTheModelKey) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  { KVIoRegistry("LPT1", "TL460", TRUE); }
  // The object that created the key is already destroyed, so no handle with write access remains
  // from the administrator's time.
  machine.Reconfigure(On(quiv::OsKind::Win2000, false));
  KVIoRegistry reg("LPT1", "TL460");
  EXPECT_EQ(reg.GetError(), 0u);
  // Missing rights show up at the write and not at the opening, so a GetError of 0 does not mean
  // that values can be changed.
  EXPECT_EQ(reg.SetDwordValue("EnableSafeMode", 1), ERROR_ACCESS_DENIED);
}

TEST(KVIoRegistryTest, ModulesAndTheirRemoval) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  {
    KVIoRegistry reg("LPT1", "TL460", TRUE);
    // The path is taken from the services root and its missing levels are created. This puts two
    // keys below the model, which the removal further down has to take along.
    ASSERT_EQ(reg.SetRegKeySubPath("Dravn00\\Parameters\\StaticDeviceConfig\\TL460\\Deeper\\Still"), 0);
    ASSERT_EQ(reg.SetRegKeySubPath("EventLog\\System\\dravn00"), 0);
  }
  // Module 2 is the event log's key: it has no Parameters.
  KVIoRegistry eventLog("LPT1", KVIoModule_EventLogDravn);
  ASSERT_EQ(eventLog.GetError(), 0u);
  EXPECT_EQ(eventLog.SetRegPathParameters(FALSE), ERROR_INVALID_PARAMETER);
  // Puts the object on the module's own key again after the refused call; a null name then deletes
  // the key it stands on. The parent key stays.
  EXPECT_EQ(eventLog.OpenModuleSubKey(KVIoModule_EventLogDravn), 0);
  EXPECT_EQ(eventLog.DeleteSubKey(nullptr), 0);
  EXPECT_FALSE(KeyExists("System\\CurrentControlSet\\Services\\EventLog\\System\\dravn00"));
  EXPECT_TRUE(KeyExists("System\\CurrentControlSet\\Services\\EventLog\\System"));

  // The loader's key exists only on Windows 9x.
  KVIoRegistry loader("LPT1", KVIoModule_Dravl);
  EXPECT_EQ(loader.GetError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A model's tree goes whole.
  KVIoRegistry config("LPT1");
  ASSERT_EQ(config.SetRegPathStaticDeviceConfig(FALSE), 0);
  // The RegDeleteKey of NT refuses a key that still has subkeys, so the keys below the model must
  // be removed before the model itself.
  EXPECT_EQ(config.DeleteSubKey("TL460"), 0);
  EXPECT_FALSE(KeyExists(kModelKey));
  KVIoRegistry module("LPT1", KVIoModule_Dravn);
  ASSERT_EQ(module.GetError(), 0u);
  // The Parameters and StaticDeviceConfig keys are still below Dravn00 here, so this removal has
  // to go down the tree as well.
  EXPECT_EQ(module.DeleteSubKey(nullptr), 0);
  EXPECT_FALSE(KeyExists("System\\CurrentControlSet\\Services\\Dravn00"));
}
