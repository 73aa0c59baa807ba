// Access rights: what a handle was opened for, and what a user who is not
// an administrator may open under HKEY_LOCAL_MACHINE; 9x checks nothing.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "quiv/kernel/machine.h"
#include "test_machine.h"

using quiv::OsKind;
using quiv::testing::TestMachine;

namespace {

// Prepares keys as an administrator, then runs the test as the user the
// case asks for; the machine's settings come back at the end.
class AsUser {
 public:
  explicit AsUser(bool admin) : saved_(TestMachine::Current().Settings()) {
    TestMachine::Options options = saved_;
    options.admin = admin;
    TestMachine::Current().Reconfigure(options);
  }
  ~AsUser() { TestMachine::Current().Reconfigure(saved_); }

 private:
  TestMachine::Options saved_;
};

void Prepare() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".quiv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

enum class Call { Open, Create };

struct OpenCase {
  const char *label;
  HKEY root;
  const char16_t *path;
  Call call;
  REGSAM access;
  LONG nonAdmin;  // NT, not an administrator
};

const OpenCase kOpenCases[] = {
    {"read", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, KEY_READ, ERROR_SUCCESS},
    {"query value", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, KEY_QUERY_VALUE, ERROR_SUCCESS},
    {"generic read", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, GENERIC_READ, ERROR_SUCCESS},
    {"maximum allowed", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, MAXIMUM_ALLOWED, ERROR_SUCCESS},
    {"write", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, KEY_WRITE, ERROR_ACCESS_DENIED},
    {"all access", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
    {"set value", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
    {"generic write", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Open, GENERIC_WRITE, ERROR_ACCESS_DENIED},
    {"missing key first", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Missing", Call::Open, KEY_ALL_ACCESS, ERROR_FILE_NOT_FOUND},
    {"classes root", HKEY_CLASSES_ROOT, u".quiv", Call::Open, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
    {"classes root read", HKEY_CLASSES_ROOT, u".quiv", Call::Open, KEY_READ, ERROR_SUCCESS},
    {"create existing to read", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Create, KEY_READ, ERROR_SUCCESS},
    {"create existing to write", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", Call::Create, KEY_WRITE, ERROR_ACCESS_DENIED},
    {"create new to read", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\New", Call::Create, KEY_READ, ERROR_ACCESS_DENIED},
    {"current user", HKEY_CURRENT_USER, u"Software\\Quiv", Call::Create, KEY_ALL_ACCESS, ERROR_SUCCESS},
    {"users", HKEY_USERS, u".DEFAULT\\Software\\Quiv", Call::Create, KEY_ALL_ACCESS, ERROR_SUCCESS},
};

struct Machine {
  OsKind os;
  bool admin;
};

class RegistryOpenAccessTest : public ::testing::TestWithParam<std::tuple<Machine, OpenCase>> {};

TEST_P(RegistryOpenAccessTest, OnlyAdministratorsWriteBelowTheMachineKey) {
  auto [kind, c] = GetParam();
  TestMachine machine({.os = kind.os});
  Prepare();
  AsUser user(kind.admin);
  bool checked = kind.os == OsKind::Nt4 || kind.os == OsKind::Win2000;
  LONG expected =
      checked && !kind.admin ? c.nonAdmin : (c.nonAdmin == ERROR_FILE_NOT_FOUND ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
  HKEY key = nullptr;
  LONG status = c.call == Call::Open ? RegOpenKeyExW(c.root, c.path, 0, c.access, &key)
                                     : RegCreateKeyExW(c.root, c.path, 0, nullptr, 0, c.access, nullptr, &key, nullptr);
  EXPECT_EQ(status, expected);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(Users, RegistryOpenAccessTest,
                         ::testing::Combine(::testing::Values(Machine{OsKind::Win2000, false}, Machine{OsKind::Win2000, true},
                                                              Machine{OsKind::Nt4, false}, Machine{OsKind::Win98, false}),
                                            ::testing::ValuesIn(kOpenCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Machine, OpenCase>> &info) {
                           const Machine &kind = std::get<0>(info.param);
                           std::string name = std::string(quiv::OsKindName(kind.os)) + (kind.admin ? "_admin_" : "_user_") +
                                              std::get<1>(info.param).label;
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(RegistryAccessTest, PredefinedMachineKeyIsReadOnlyForAUser) {
  TestMachine machine;
  Prepare();
  AsUser user(false);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"v", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Leaf"), ERROR_ACCESS_DENIED);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

// What a handle may do with the rights it was opened with.
enum class Op { QueryValue, SetValue, DeleteValue, EnumKeys, EnumValues, QueryInfo, CreateSub, OpenSub, DeleteSub, Flush };

const struct {
  Op op;
  const char *label;
  DWORD needs;
} kOps[] = {
    {Op::QueryValue, "query_value", KEY_QUERY_VALUE},
    {Op::SetValue, "set_value", KEY_SET_VALUE},
    {Op::DeleteValue, "delete_value", KEY_SET_VALUE},
    {Op::EnumKeys, "enum_keys", KEY_ENUMERATE_SUB_KEYS},
    {Op::EnumValues, "enum_values", KEY_QUERY_VALUE},
    {Op::QueryInfo, "query_info", KEY_QUERY_VALUE},
    {Op::CreateSub, "create_sub_key", 0},
    {Op::OpenSub, "open_sub_key", 0},
    {Op::DeleteSub, "delete_sub_key", 0},
    {Op::Flush, "flush", 0},
};

LONG Perform(Op op, HKEY key) {
  DWORD one = 1;
  DWORD size = sizeof one;
  char16_t name[32];
  DWORD length = 32;
  HKEY sub = nullptr;
  LONG status = ERROR_SUCCESS;
  switch (op) {
    case Op::QueryValue:
      return RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE *>(&one), &size);
    case Op::SetValue:
      return RegSetValueExW(key, u"w", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4);
    case Op::DeleteValue:
      return RegDeleteValueW(key, u"v");
    case Op::EnumKeys:
      return RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    case Op::EnumValues:
      return RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    case Op::QueryInfo:
      return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
    case Op::CreateSub:
      status = RegCreateKeyExW(key, u"New", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr);
      break;
    case Op::OpenSub:
      status = RegOpenKeyExW(key, u"Leaf", 0, KEY_READ, &sub);
      break;
    case Op::DeleteSub:
      return RegDeleteKeyW(key, u"Leaf");
    case Op::Flush:
      return RegFlushKey(key);
  }
  if (sub) RegCloseKey(sub);
  return status;
}

const struct {
  REGSAM rights;
  const char *label;
} kRights[] = {{0, "none"},
               {KEY_QUERY_VALUE, "query_value"},
               {KEY_SET_VALUE, "set_value"},
               {KEY_ENUMERATE_SUB_KEYS, "enumerate"},
               {KEY_READ, "read"},
               {KEY_WRITE, "write"}};

class RegistryHandleRightsTest : public ::testing::TestWithParam<std::tuple<OsKind, size_t, size_t>> {};

TEST_P(RegistryHandleRightsTest, OperationNeedsItsRight) {
  auto [os, rightIndex, opIndex] = GetParam();
  const auto &right = kRights[rightIndex];
  const auto &op = kOps[opIndex];
  TestMachine machine({.os = os});
  HKEY setup = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quiv\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &setup, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(setup);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quiv", 0, KEY_ALL_ACCESS, &setup), ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(setup, u"v", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(setup);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quiv", 0, right.rights, &key), ERROR_SUCCESS);
  bool allowed = os == OsKind::Win95 || (right.rights & op.needs) == op.needs;
  EXPECT_EQ(Perform(op.op, key), allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(Rights, RegistryHandleRightsTest,
                         ::testing::Combine(::testing::Values(OsKind::Win2000, OsKind::Win95),
                                            ::testing::Range(size_t(0), std::size(kRights)),
                                            ::testing::Range(size_t(0), std::size(kOps))),
                         [](const ::testing::TestParamInfo<std::tuple<OsKind, size_t, size_t>> &info) {
                           return std::string(std::get<0>(info.param) == OsKind::Win95 ? "win95_" : "win2000_") +
                                  kRights[std::get<1>(info.param)].label + "_" + kOps[std::get<2>(info.param)].label;
                         });

TEST(RegistryAccessTest, NineXDeletesOnlyEmptyKeysToo) {
  // 9x itself would take the whole tree; callers here rely on the refusal
  // to keep keys that still have sub-keys.
  TestMachine machine({.os = OsKind::Win98});
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quiv\\Glue\\Driver", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quiv\\Glue"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quiv\\Glue\\Driver", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
