// Registry keys: creating, opening, paths, predefined keys, NT deletion
// rules, handles of deleted keys, case-insensitive names.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "owned_handle.h"
#include "quiv/kernel/registry_tree.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

using Key = quiv::testing::OwnedKey;

LONG Create(HKEY root, const char16_t *path, Key *key, DWORD *disposition = nullptr) {
  return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key->Receive(), disposition);
}

LONG Open(HKEY root, const char16_t *path, Key *key, REGSAM access = KEY_ALL_ACCESS) {
  return RegOpenKeyExW(root, path, 0, access, key->Receive());
}

bool Exists(HKEY root, const char16_t *path) {
  Key key;
  return Open(root, path, &key, KEY_READ) == ERROR_SUCCESS;
}

LONG SetDword(HKEY key, const char16_t *name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

LONG GetDword(HKEY key, const char16_t *name, DWORD *value) {
  DWORD size = sizeof *value;
  return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size);
}

class RegistryKeysTest : public ::testing::Test {
 protected:
  TestMachine machine_;
};

TEST_F(RegistryKeysTest, CreateMakesIntermediateKeysAndTellsWhetherItCreated) {
  Key first, again, middle;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tolvane\\Quiv\\Config", &first, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"software\\TOLVANE\\quiv\\config", &again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tolvane", &middle), ERROR_SUCCESS);

  // Both handles name the same key.
  ASSERT_EQ(SetDword(first.get(), u"Level", 3), ERROR_SUCCESS);
  DWORD level = 0;
  EXPECT_EQ(GetDword(again.get(), u"LEVEL", &level), ERROR_SUCCESS);
  EXPECT_EQ(level, 3u);
}

struct PathCase {
  const char16_t *path;
  LONG open;    // RegOpenKeyEx below HKLM\SOFTWARE\Quiv (which holds A\B)
  LONG create;  // RegCreateKeyEx there
};

class RegistryPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  TestMachine machine_;
};

TEST_P(RegistryPathTest, FollowsWindowsPathRules) {
  Key base, tree;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", &base), ERROR_SUCCESS);
  ASSERT_EQ(Create(base.get(), u"A\\B", &tree), ERROR_SUCCESS);
  // A failed open stores NULL over whatever the caller left there.
  HKEY opened = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(base, GetParam().path, 0, KEY_ALL_ACCESS, &opened), GetParam().open);
  Key holder(GetParam().open == ERROR_SUCCESS ? opened : nullptr);
  if (GetParam().open != ERROR_SUCCESS) {
    EXPECT_EQ(opened, nullptr);
  }
  Key created;
  EXPECT_EQ(Create(base.get(), GetParam().path, &created), GetParam().create);
}

INSTANTIATE_TEST_SUITE_P(Paths, RegistryPathTest,
                         ::testing::Values(PathCase{u"A\\B", ERROR_SUCCESS, ERROR_SUCCESS},
                                           PathCase{u"a\\b\\", ERROR_SUCCESS, ERROR_SUCCESS},
                                           PathCase{u"A\\\\B", ERROR_SUCCESS, ERROR_SUCCESS},
                                           PathCase{u"\\A", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
                                           PathCase{u"Missing", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
                                           PathCase{u"Missing\\Deeper", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
                                           PathCase{u"A/B", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}));

TEST_F(RegistryKeysTest, EmptySubKeyOpensTheSameKey) {
  Key base;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Quiv", &base), ERROR_SUCCESS);

  // The Ex forms and RegCreateKey give a new handle; RegOpenKey gives back
  // the one it was given.
  for (const char16_t *empty : {static_cast<const char16_t *>(nullptr), u""}) {
    Key viaOpenEx, viaCreateEx, viaCreate;
    ASSERT_EQ(Open(base.get(), empty, &viaOpenEx), ERROR_SUCCESS);
    ASSERT_EQ(Create(base.get(), empty, &viaCreateEx), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyW(base.get(), empty, viaCreate.Receive()), ERROR_SUCCESS);
    EXPECT_NE(viaOpenEx.get(), base.get());
    EXPECT_NE(viaCreateEx.get(), base.get());
    EXPECT_NE(viaCreate.get(), base.get());
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyW(base.get(), empty, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, base.get());
  }
  Key sub;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Quiv", sub.Receive()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(sub.get(), u"x", 1), ERROR_SUCCESS);
  DWORD x = 0;
  EXPECT_EQ(GetDword(base.get(), u"x", &x), ERROR_SUCCESS);
}

TEST_F(RegistryKeysTest, HandleValuesFitThirtyTwoBits) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Quiv", &key), ERROR_SUCCESS);
  auto value = reinterpret_cast<UINT_PTR>(key.get());
  EXPECT_EQ(value % 4, 0u);
  EXPECT_LT(value, UINT_PTR(1) << 24);
}

TEST_F(RegistryKeysTest, BadHandlesAndArguments) {
  Key key;
  EXPECT_EQ(Open(reinterpret_cast<HKEY>(0x1234), u"x", &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Open(nullptr, u"x", &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_READ, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000004)), u"", 0, KEY_READ, key.Receive()),
            ERROR_INVALID_HANDLE);

  HKEY closed = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quiv", 0, nullptr, 0, KEY_READ, nullptr, &closed, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);

  // The last error is not touched by the registry functions.
  SetLastError(1234);
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLastError(), 1234u);
}

struct AliasCase {
  HKEY alias;
  const char16_t *aliasPath;
  HKEY real;
  const char16_t *realPath;
};

class RegistryAliasTest : public ::testing::TestWithParam<AliasCase> {
 protected:
  TestMachine machine_;
};

TEST_P(RegistryAliasTest, PredefinedKeysNameTheirPlaces) {
  const AliasCase &c = GetParam();
  Key written, read;
  ASSERT_EQ(Create(c.alias, c.aliasPath, &written), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(written.get(), u"v", 42), ERROR_SUCCESS);
  ASSERT_EQ(Open(c.real, c.realPath, &read, KEY_READ), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_EQ(GetDword(read.get(), u"v", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 42u);
}

INSTANTIATE_TEST_SUITE_P(
    Predefined, RegistryAliasTest,
    ::testing::Values(AliasCase{HKEY_CLASSES_ROOT, u".quiv", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.quiv"},
                      AliasCase{HKEY_CURRENT_USER, u"Software\\Quiv", HKEY_USERS, u".DEFAULT\\Software\\Quiv"},
                      AliasCase{HKEY_CURRENT_CONFIG, u"System\\Quiv", HKEY_LOCAL_MACHINE,
                                u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\Quiv"},
                      // The 32-bit spelling of a predefined key, as a record carries it.
                      AliasCase{reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002)), u"SOFTWARE\\Quiv", HKEY_LOCAL_MACHINE,
                                u"SOFTWARE\\Quiv"}));

TEST_F(RegistryKeysTest, DeleteKeyFollowsTheNtRules) {
  Key leaf, other;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue\\Driver", &leaf), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(leaf.get(), u"StatusCode", 7), ERROR_SUCCESS);
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue", &other), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(other.get(), u"KeepMe", 1), ERROR_SUCCESS);

  // A key with a sub-key stays, its values too.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quiv"), ERROR_ACCESS_DENIED);
  DWORD keep = 0;
  EXPECT_EQ(GetDword(other.get(), u"KeepMe", &keep), ERROR_SUCCESS);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue\\Driver"));

  // A leaf goes with its values; values do not hold a key.
  EXPECT_EQ(RegDeleteKeyW(other.get(), u"DRIVER"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue\\Driver"));
  Key again;
  DWORD disposition = 0;
  ASSERT_EQ(Create(other.get(), u"Driver", &again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  DWORD status = 0;
  EXPECT_EQ(GetDword(again.get(), u"StatusCode", &status), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegDeleteKeyW(other.get(), u"Driver"), ERROR_SUCCESS);

  // Now Glue is empty of sub-keys and goes although it holds a value.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Glue"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE"), ERROR_BAD_PATHNAME);
  // The roots stay.
  EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryKeysTest, TheHivesAndTheKeysBehindThePredefinedRootsStay) {
  // Emptied first, so that only their place keeps them.
  Key config;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current", &config), ERROR_SUCCESS);
  Key classes;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes", &classes), ERROR_SUCCESS);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER}) EXPECT_EQ(quiv::DeleteKeyTree(root, u""), ERROR_ACCESS_DENIED);
  struct Case {
    HKEY root;
    const char16_t *path;
  };
  const Case cases[] = {
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes"},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE"},
      {HKEY_USERS, u".DEFAULT"},
      {HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
      {HKEY_LOCAL_MACHINE, u"SYSTEM"},
      {HKEY_CLASSES_ROOT, u""},
      {HKEY_CURRENT_USER, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(quiv::Utf8FromUtf16(c.path));
    EXPECT_EQ(RegDeleteKeyW(c.root, c.path), ERROR_ACCESS_DENIED);
  }
  Key key;
  EXPECT_EQ(Create(HKEY_CLASSES_ROOT, u".quiv", &key), ERROR_SUCCESS);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.quiv"));
  EXPECT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Quiv", &key), ERROR_SUCCESS);
}

TEST_F(RegistryKeysTest, NamesAndNestingKeepWindowsLimits) {
  // Wine has neither limit; Windows allows 255 characters a name and keys
  // 512 levels below a hive.
  std::u16string longest(255, u'n'), tooLong(256, u'n');
  Key key;
  EXPECT_EQ(Create(HKEY_CURRENT_USER, (u"Software\\" + longest).c_str(), &key), ERROR_SUCCESS);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, (u"Software\\" + tooLong + u"\\x").c_str(), &key), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, (u"Software\\" + tooLong).c_str()));

  // HKCU\Software is level 1 of its hive.
  std::u16string deepest = u"Software";
  for (int level = 2; level <= 512; ++level) deepest += u"\\d";
  ASSERT_EQ(Create(HKEY_CURRENT_USER, deepest.c_str(), &key), ERROR_SUCCESS);
  Key below;
  EXPECT_EQ(Create(key.get(), u"d", &below), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, (deepest + u"\\d").c_str(), &below), ERROR_INVALID_PARAMETER);
  // A path that would go too deep creates none of its keys.
  std::u16string half = u"Software\\Half";
  for (int level = 3; level <= 600; ++level) half += u"\\h";
  EXPECT_EQ(Create(HKEY_CURRENT_USER, half.c_str(), &below), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Half"));
}

TEST_F(RegistryKeysTest, EmptyNameDeletesTheKeyOfTheHandle) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Quiv\\Gone", &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key.get(), u""), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Quiv\\Gone"));
}

TEST_F(RegistryKeysTest, HandleOfADeletedKeyReportsIt) {
  Key parent, doomed;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Quiv", &parent), ERROR_SUCCESS);
  ASSERT_EQ(Create(parent.get(), u"Doomed", &doomed), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(doomed.get(), u"v", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(parent.get(), u"Doomed"), ERROR_SUCCESS);

  DWORD v = 0;
  EXPECT_EQ(GetDword(doomed.get(), u"v", &v), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(doomed.get(), u"w", 2), ERROR_KEY_DELETED);
  Key sub;
  EXPECT_EQ(Create(doomed.get(), u"Sub", &sub), ERROR_KEY_DELETED);
  char16_t name[32];
  EXPECT_EQ(RegEnumKeyW(doomed.get(), 0, name, 32), ERROR_KEY_DELETED);

  // A key of the same name made afterwards is another key.
  Key reborn;
  ASSERT_EQ(Create(parent.get(), u"Doomed", &reborn), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(doomed.get(), u"w", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(doomed.Release()), ERROR_SUCCESS);
}

TEST_F(RegistryKeysTest, CyrillicNamesIgnoreCaseAndKeepIt) {
  Key created, opened, again;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Принтеры\\Лазерный", &created), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(created.get(), u"Порт", 1), ERROR_SUCCESS);

  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\ПРИНТЕРЫ\\лАЗЕРНЫЙ", &opened), ERROR_SUCCESS);
  DWORD port = 0;
  EXPECT_EQ(GetDword(opened.get(), u"пОРТ", &port), ERROR_SUCCESS);
  EXPECT_EQ(port, 1u);
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\принтеры", &again, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));

  // Enumeration gives the names as they were created.
  char16_t name[64];
  DWORD length = 64;
  ASSERT_EQ(RegEnumKeyExW(again.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"Лазерный");
  length = 64;
  ASSERT_EQ(RegEnumValueW(opened.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"Порт");
  EXPECT_EQ(RegEnumKeyExW(again.get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryKeysTest, AnsiNamesGoThroughTheCodePage) {
  // "Принтер" in code page 1251.
  const char ansi[] = "\xCF\xF0\xE8\xED\xF2\xE5\xF0";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ansi, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"ПРИНТЕР"));

  Key parent;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, nullptr, &parent), ERROR_SUCCESS);
  char name[32];
  DWORD length = sizeof name;
  DWORD index = 0;
  LONG status;
  std::string found;
  while ((status = RegEnumKeyExA(parent.get(), index++, name, &length, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS) {
    if (std::string(name, length) == ansi) found = name;
    length = sizeof name;
  }
  EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(found, ansi);
}

TEST(RegistryMachineTest, EachMachineHasItsOwnRegistry) {
  Key stale;
  {
    TestMachine first;
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\OnlyOnFirst", &key), ERROR_SUCCESS);
    ASSERT_TRUE(Exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\OnlyOnFirst"));
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"SOFTWARE", &stale), ERROR_SUCCESS);
  }
  TestMachine second;
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\OnlyOnFirst"));
  // A handle from the first machine does not reach into this one.
  EXPECT_EQ(SetDword(stale.get(), u"v", 1), ERROR_KEY_DELETED);
  Key software;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"SOFTWARE", &software), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_EQ(GetDword(software.get(), u"v", &v), ERROR_FILE_NOT_FOUND);
  // Every machine starts with the standard keys.
  for (const char16_t *path : {u"SOFTWARE", u"SOFTWARE\\Classes", u"SYSTEM\\CurrentControlSet", u"HARDWARE"})
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, path)) << quiv::Utf8FromUtf16(path);
  EXPECT_TRUE(Exists(HKEY_USERS, u".DEFAULT"));
}

}  // namespace
