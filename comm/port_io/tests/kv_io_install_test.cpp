// The port-driver installer: its two small languages, and each step by OS
// kind and action with the status it leaves, over the driver stand-ins,
// the service control manager and WININIT.INI.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io_interface.h"
#include "kv_io_install.h"
#include "kv_io_install_text.h"
#include "kv_io_util.h"
#include "port_drivers_fixture.h"
#include "test_machine.h"

using port_io_testing::InstallPortDrivers;
using quiv::testing::TestMachine;

namespace {

// Checks the installer at two levels: its text parsers are called directly, with no machine, and
// whole steps run through RunStep on a simulated one. After a step the tests compare its status
// with what it left in the registry, the service manager, the files and the list of renames for
// the next start. Steps in one test build on each other, since use counts, loaded drivers and
// rename lines stay on the machine, so their order matters. The fixed tick count is shared by the
// whole program and must return to 0 after use.
TestMachine::Options On(quiv::OsKind os, bool admin = true) {
  TestMachine::Options options;
  options.os = os;
  options.admin = admin;
  options.timeScale = 50;  // the installer's one-second pauses
  return options;
}

// A key that exists but may not be read counts as absent, since a failed open of whatever kind
// gives false.
bool KeyExists(const std::string &path) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Gives 0xDEAD for a missing key and also for a missing value, because a failed query leaves the
// starting number in place. A stored 0 can thus be told from nothing stored.
DWORD Dword(const std::string &key, const char *name) {
  HKEY k;
  DWORD value = 0xDEAD, size = sizeof value;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0xDEAD;
  RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(k);
  return value;
}

// RegCreateKeyExA also makes the missing parent keys, so a setting can be planted before the
// installer has created its own.
void SetDword(const std::string &key, const char *name, DWORD value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<BYTE *>(&value), sizeof value);
  RegCloseKey(k);
}

// Returns 0 when the service cannot be opened. The lowest real state, SERVICE_STOPPED, is 1, so 0
// separates a service that is not there from one that is stopped. Only connect and query rights
// are requested, which lets it work for the user without administrator rights too.
DWORD ServiceState(const char *name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name, SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS status = {};
  if (service) QueryServiceStatus(service, &status);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return service ? status.dwCurrentState : 0;
}

// The step object is destroyed before this returns, so the next step or check starts without it.
// When Create gives null the result is 0xFFFFFFFF; made tells the two apart without relying on
// that number.
DWORD RunStep(const char *port, const char *configuration, DWORD action, bool *made = nullptr) {
  std::unique_ptr<KVIoInstall> step(KVIoInstall::Create(port, configuration, action));
  if (made) *made = step != nullptr;
  return step ? step->GetStatus() : 0xFFFFFFFF;
}

// The library's tick counts go through this (the test links with
// --wrap=GetTickCount), so that the name of a copy can be foreseen.
DWORD g_fixedTick = 0;

}  // namespace

extern "C" DWORD WINAPI __real_GetTickCount(void);
// Zero selects the real clock, so a tick count of 0 cannot be simulated. A fixed count does not
// advance, so it should be set just around the step that needs it.
extern "C" DWORD WINAPI __wrap_GetTickCount(void) { return g_fixedTick ? g_fixedTick : __real_GetTickCount(); }

namespace {

// The two paths below are built from this one and must stay after it: globals of one source file
// are initialised in the order they are written.
const std::string kServices = "System\\CurrentControlSet\\Services\\";
const std::string kModelKey = kServices + "Dravn00\\Parameters\\StaticDeviceConfig\\TL460";
// Windows 9x keeps the LPT driver's configuration one level deeper, under VxD.
const std::string kVxdModelKey = kServices + "VxD\\Dravn00\\Parameters\\StaticDeviceConfig\\TL460";

}  // namespace

TEST(KVIoInstallTextTest, ConfigurationStrings) {
  DWORD action = 5;
  // INSTTYPE in first place is taken out and replaces the action, so three items leave two pairs.
  std::vector<KVIoPair> pairs = ParseInstallString("INSTTYPE:4;MDL:TL460;ESM:1", &action);
  EXPECT_EQ(action, 4u);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].key, "MDL");
  EXPECT_EQ(pairs[0].value, "TL460");
  action = 5;
  // In a later place INSTTYPE does not change the action, which stays 5. Four items give two
  // pairs: the empty one and the one without a colon have no key and value to offer.
  pairs = ParseInstallString("MDL:TL460;INSTTYPE:4;;junk", &action);
  EXPECT_EQ(action, 5u);
  EXPECT_EQ(pairs.size(), 2u);
  // Only the first 511 characters are read.
  std::string longer = "MDL:" + std::string(600, 'M');
  pairs = ParseInstallString(longer.c_str(), &action);
  // The prefix "MDL:" uses 4 of the 511 characters, which leaves 507 of the 600.
  EXPECT_EQ(pairs[0].value.size(), 507u);

  struct Code {
    const char *code, *name;
  } codes[] = {{"PT", "ProtocolTimeout"},
               {"MDLIM", "MaximumDataLinkInputMode"},
               {"CPS12", "PacketSizeChannel12"},
               {"CPS", ""},
               {"CPSx", ""},
               {"pt", ""}};
  // Codes are case-sensitive, and CPS needs a channel number behind it. A code that is not known
  // gives an empty name and no error.
  for (const Code &c : codes) EXPECT_EQ(ModelValueName(c.code), c.name) << c.code;
}

TEST(KVIoInstallTextTest, RegistryLines) {
  KVIoBlockHeader header;
  // The fields are the sub-path, the number of lines and the string number of the next block. The
  // last may be missing and then reads as 0; an empty or missing count refuses the header.
  ASSERT_TRUE(ParseBlockHeader("Dravn00\\Parameters:3:61600", &header));
  EXPECT_EQ(header.subPath, "Dravn00\\Parameters");
  EXPECT_EQ(header.count, 3u);
  EXPECT_EQ(header.next, 61600u);
  ASSERT_TRUE(ParseBlockHeader("Dravl00:1", &header));
  EXPECT_EQ(header.next, 0u);
  EXPECT_FALSE(ParseBlockHeader("Dravl00", &header));
  EXPECT_FALSE(ParseBlockHeader("Dravl00::5", &header));

  // A value may be a choice by OS kind: "NT5?100:250" gives 100 on Windows 2000 and 250 on NT 4.
  // An OS name that is not known, such as OS2, takes the second part. With the first part empty
  // the text is no choice and is kept whole. A missing or empty value, or a type in lower case,
  // refuses the line.
  struct Case {
    const char *line;
    int kind;
    bool ok;
    DWORD type;
    const char *text;
    DWORD number;
  } cases[] = {
      {"REG_DWORD:PollingInterval:NT5?100:250", OsKind_NT5, true, REG_DWORD, "", 100},
      {"REG_DWORD:PollingInterval:NT5?100:250", OsKind_NT4, true, REG_DWORD, "", 250},
      {"REG_SZ:Name:WIN98?on98:other", OsKind_Win98, true, REG_SZ, "on98", 0},
      {"REG_SZ:Name:OS2?a:b", OsKind_Win98, true, REG_SZ, "b", 0},
      {"REG_SZ:Name:NT5?:b", OsKind_NT5, true, REG_SZ, "NT5?:b", 0},
      {"REG_MULTI_SZ:Ports:LPT1", OsKind_NT5, true, REG_MULTI_SZ, "LPT1", 0},
      {"REG_SZ:Name:", OsKind_NT5, false, 0, "", 0},
      {"reg_sz:Name:x", OsKind_NT5, false, 0, "", 0},
      {"REG_DWORD:Name", OsKind_NT5, false, 0, "", 0},
  };
  for (const Case &c : cases) {
    KVIoValueLine line;
    ASSERT_EQ(ParseValueLine(c.line, c.kind, &line), c.ok) << c.line;
    // A refused line's output fields are not compared, so nothing here promises what they hold.
    if (!c.ok) continue;
    EXPECT_EQ(line.type, c.type) << c.line;
    if (c.type == REG_DWORD) {
      EXPECT_EQ(line.number, c.number) << c.line;
    } else {
      EXPECT_EQ(line.text, c.text) << c.line;
    }
  }
  KVIoValueLine binary;
  // The bytes are decimal numbers separated by single backslashes, doubled here for C. The 256
  // below does not fit in a byte and refuses the whole line rather than being cut.
  ASSERT_TRUE(ParseValueLine("REG_BINARY:Blob:1\\2\\255", OsKind_NT5, &binary));
  EXPECT_EQ(binary.binary, (std::vector<BYTE>{1, 2, 255}));
  EXPECT_FALSE(ParseValueLine("REG_BINARY:Blob:1\\256", OsKind_NT5, &binary));
}

TEST(KVIoInstallTest, Windows2000WithoutTheDriversStringTableDoesNothing) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  bool made = false;
  // The step is made and reports 0 although it installs nothing, so a status of 0 alone does not
  // prove that the drivers are there.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_InstallReload, &made), 0u);
  EXPECT_TRUE(made);
  EXPECT_FALSE(KeyExists(kModelKey));
  EXPECT_EQ(ServiceState("dravn00"), 0u);
  // Other OS kinds and ports that have no step.
  TestMachine nt4(On(quiv::OsKind::Nt4));
  RunStep("USB/TL460/SN1", "MDL:TL460", KVIoAction_RemoveUnload, &made);
  EXPECT_FALSE(made);
}

TEST(KVIoInstallTest, NtInstallLoadsTheDriversAndWritesTheKeys) {
  for (quiv::OsKind os : {quiv::OsKind::Nt4, quiv::OsKind::Win2000}) {
    TestMachine machine(On(os));
    InstallPortDrivers(machine);
    // Planted before the installation to show that a setting already present survives it, while
    // LogToFile, which was absent, is written as 0.
    SetDword(kServices + "Dravn00\\Parameters", "LogLevel", 3);
    // ESM and MDLOM become named values of the model key, and the unknown code XYZ does not spoil
    // the status. Mode 6 is stored as 256 on Windows 2000 and unchanged on NT 4, so the number in
    // the registry need not be the one in the string.
    EXPECT_EQ(RunStep("LPT1:", "MDL:TL460;ESM:1;MDLOM:6;XYZ:7", KVIoAction_InstallReload), 0u);
    EXPECT_EQ(ServiceState("dravn00"), static_cast<DWORD>(SERVICE_RUNNING));
    // NT 4 loads a second driver; on Windows 2000 the 0 means that this service does not even
    // exist.
    EXPECT_EQ(ServiceState("dravp00"), os == quiv::OsKind::Nt4 ? static_cast<DWORD>(SERVICE_RUNNING) : 0u);
    EXPECT_EQ(ServiceState("Spooler"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(Dword(kModelKey, "KVIOModelCount"), 1u);
    EXPECT_EQ(Dword(kModelKey, "EnableSafeMode"), 1u);
    EXPECT_EQ(Dword(kModelKey, "MaximumDataLinkOutputMode"), os == quiv::OsKind::Win2000 ? 256u : 6u);
    EXPECT_EQ(Dword(kServices + "Dravn00\\Parameters", "PollingInterval"), os == quiv::OsKind::Win2000 ? 100u : 250u);
    EXPECT_EQ(Dword(kServices + "Dravn00\\Parameters", "LogLevel"), 3u);
    EXPECT_EQ(Dword(kServices + "Dravn00\\Parameters", "LogToFile"), 0u);
    EXPECT_EQ(Dword(kServices + "EventLog\\System\\dravn00", "TypesSupported"), 7u);
    // The string DLL comes back from its copy at the next start.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &k), 0);
    char pending[2048] = {};
    DWORD size = sizeof pending;
    ASSERT_EQ(RegQueryValueExA(k, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE *>(pending), &size), 0);
    RegCloseKey(k);
    // The value is a list of zero-terminated strings in pairs, the source and then its target. The
    // copy is therefore the first string, and the string DLL begins just after that string's zero.
    std::string target(pending + strlen(pending) + 1);
    EXPECT_NE(std::string(pending).find(".dl_"), std::string::npos);
    EXPECT_NE(target.find("Dravu00.dll"), std::string::npos);
    // The device is there for every program now.
    std::unique_ptr<IoInterface> io(
        IoInterface::CreateRaw("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_NE(io, nullptr);
    // While it is held the port is in use.
    EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_Install), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
    io.reset();

    // Further installations count; a removal of one use keeps the drivers.
    EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_Install), 0u);
    EXPECT_EQ(Dword(kModelKey, "KVIOModelCount"), 3u);
    // Takes the count from 3 to 2. Uses remain, so the drivers stay loaded although the action's
    // name also speaks of unloading.
    EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_RemoveOneUnload), 0u);
    EXPECT_EQ(Dword(kModelKey, "KVIOModelCount"), 2u);
    EXPECT_EQ(ServiceState("dravn00"), static_cast<DWORD>(SERVICE_RUNNING));

    // The whole model: the drivers go.
    EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_RemoveUnload), 0u);
    EXPECT_FALSE(KeyExists(kModelKey));
    EXPECT_FALSE(KeyExists(kServices + "Dravn00"));
    EXPECT_FALSE(KeyExists(kServices + "EventLog\\System\\dravn00"));
    EXPECT_FALSE(KeyExists(kServices + "EventLog\\System\\dravp00"));
    EXPECT_EQ(ServiceState("dravn00"), 0u);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(GetFileAttributesA((std::string(system) + "\\drivers\\Dravn00.sys").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(KVIoInstallTest, ARemovalWithThePortInUseByOthers) {
  TestMachine machine(On(quiv::OsKind::Nt4));
  InstallPortDrivers(machine);
  ASSERT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_InstallReload), 0u);
  // Another program holds the port.
  HANDLE holder = CreateFileA("\\\\.\\KVProtocol0", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // An error status here does not mean that nothing changed: the port is reported as busy, yet the
  // keys checked below are already gone.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_RemoveUnload), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
  // As the removal has always done: the configuration goes all the same.
  EXPECT_FALSE(KeyExists(kModelKey));
  EXPECT_FALSE(KeyExists(kServices + "Dravn00"));
  // The reload of a busy port is refused too.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_Reload), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
  // The handle must stay open until after the reload above, whose refusal depends on it.
  CloseHandle(holder);
}

TEST(KVIoInstallTest, Nt4LoadsDravn00WhenDravp00DoesNotLoad) {
  TestMachine machine(On(quiv::OsKind::Nt4));
  InstallPortDrivers(machine);
  DeleteFileA("C:\\WINNT\\system32\\drivers\\Dravp00.sys");
  // The failure of the first driver stays in the status even though the second one loads and the
  // spooler runs again afterwards. A later success must not overwrite it.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_InstallReload), static_cast<DWORD>(ERROR_SERVICE_START_HANG));
  EXPECT_NE(ServiceState("dravp00"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ServiceState("dravn00"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ServiceState("Spooler"), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST(KVIoInstallTest, ASpoolerThatWillNotStopLeavesTheDriversAlone) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  InstallPortDrivers(machine);
  ASSERT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_InstallReload), 0u);
  // A user who may not control services.
  machine.Reconfigure(On(quiv::OsKind::Win2000, false));
  // The spooler has to stop before a driver is unloaded. When that is refused the step ends with
  // the error, and both are still running.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_Reload), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ServiceState("dravn00"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ServiceState("Spooler"), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST(KVIoInstallTest, NineXInstallMarksTheStringDllAndReloads) {
  TestMachine machine(On(quiv::OsKind::Win98));
  InstallPortDrivers(machine);
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460;PI:50", KVIoAction_InstallReload), 0u);
  EXPECT_EQ(Dword(kVxdModelKey, "PollingInterval"), 50u);
  EXPECT_EQ(Dword(kVxdModelKey, "KVIOModelCount"), 1u);
  EXPECT_EQ(Dword(kServices + "VxD\\Dravl00", "Start"), 0u);
  char section[1024] = {};
  // The section comes back as zero-terminated lines with one more zero at the end, so building a
  // string from the buffer yields the first line alone.
  DWORD n = GetPrivateProfileSectionA("RENAME", section, sizeof section, "WININIT.INI");
  ASSERT_GT(n, 0u);
  std::string line(section);
  // WININIT.INI puts the target on the left and the source on the right, the reverse of the order
  // in the NT rename list. The string DLL therefore comes first and its copy second.
  EXPECT_EQ(line.find("C:\\WINDOWS\\SYSTEM\\VMM32\\Dravu00.dll=C:\\WINDOWS\\SYSTEM\\VMM32\\"), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 4), ".dl_");

  // The removal deletes the string DLL at the next start, beside the line
  // already there.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_RemoveUnload), 0u);
  n = GetPrivateProfileSectionA("RENAME", section, sizeof section, "WININIT.INI");
  std::string second(section + strlen(section) + 1);
  // A target of NUL makes Windows delete the file on the right at the next start.
  EXPECT_EQ(second, "NUL=C:\\WINDOWS\\SYSTEM\\VMM32\\Dravu00.dll");
  EXPECT_FALSE(KeyExists(kServices + "VxD\\Dravn00"));
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\SYSTEM\\VMM32\\Dravn00.vxd"), INVALID_FILE_ATTRIBUTES);
}

// The copy's name starts from the tick count and moves up by one while a file of that name exists:
// from 4242, with 4242 and 4243 taken, it arrives at 4244.
TEST(KVIoInstallTest, TheStringDllsCopyTakesTheNextFreeName) {
  struct Case {
    quiv::OsKind os;
    const char *folder;
    DWORD tick;
    std::vector<std::string> taken;
    const char *copy;
  } cases[] = {
      {quiv::OsKind::Win2000, "C:\\WINNT\\system32\\drivers\\", 4242, {"4242.dl_", "4243.dl_"}, "4244.dl_"},
      // Nine digits do not fit: after the last eight-digit name comes 0.
      {quiv::OsKind::Win98, "C:\\WINDOWS\\SYSTEM\\VMM32\\", 99999999, {"99999999.dl_"}, "00000000.dl_"},
  };
  for (const Case &c : cases) {
    TestMachine machine(On(c.os));
    InstallPortDrivers(machine);
    for (const std::string &name : c.taken) machine.WriteFile(c.folder + name, "earlier");
    g_fixedTick = c.tick;
    EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_Install), 0u);
    g_fixedTick = 0;
    std::string copy = std::string(c.folder) + c.copy;
    EXPECT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << copy;
    // Earlier copies must keep their content, since a rename line from a previous installation may
    // still refer to them.
    for (const std::string &name : c.taken) EXPECT_EQ(machine.ReadFile(c.folder + name), "earlier") << name;
  }
}

TEST(KVIoInstallTest, NineXKeepsARegistryLineFailure) {
  TestMachine machine(On(quiv::OsKind::Win95));
  InstallPortDrivers(machine);
  // Without its string table the drivers' registry lines cannot be had;
  // the reload that follows succeeds and must not hide that.
  DeleteFileA("C:\\WINDOWS\\SYSTEM\\Dravu00.dll");
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_InstallReload), static_cast<DWORD>(ERROR_REGISTRY_IO_FAILED));
  // Without the loader's file: not reachable.
  DeleteFileA("C:\\WINDOWS\\SYSTEM\\VMM32\\Dravl00.vxd");
  // Reload alone writes no registry lines, so the status now comes from the missing loader.
  EXPECT_EQ(RunStep("LPT1", "MDL:TL460", KVIoAction_Reload), static_cast<DWORD>(ERROR_SERVICE_NOT_FOUND));
}

TEST(KVIoInstallTest, AFullRenameSectionIsNotCut) {
  TestMachine machine(On(quiv::OsKind::Win98));
  InstallPortDrivers(machine);
  std::string lines = "[rename]\r\n";
  // Each line has 49 characters and a closing zero, so 700 lines come to 35,000, more than the
  // 32,767 characters that one profile section can be read with. A rewrite from such a read would
  // lose the last lines, which is why the file must come back unchanged.
  for (int i = 0; i < 700; ++i)
    lines += "C:\\WINDOWS\\TEMP\\OLD" + std::to_string(100000 + i) + ".TMP=NUL" + std::string(16, 'x') + "\r\n";
  machine.WriteFile("C:\\WINDOWS\\WININIT.INI", lines);
  RunStep("LPT1", "MDL:TL460", KVIoAction_Install);
  EXPECT_EQ(machine.ReadFile("C:\\WINDOWS\\WININIT.INI"), lines);
}

TEST(KVIoInstallTest, UsbRemovalOnWindows98) {
  TestMachine machine(On(quiv::OsKind::Win98));
  // The port must begin with "USB/" in capitals and have both a model and a serial number. A blank
  // or a leading hyphen in these parts is refused before a port installer is looked for, hence the
  // different status of the last case.
  struct Case {
    const char *port;
    DWORD status;
  } cases[] = {
      {"usb/TL460/SN1", ERROR_UNKNOWN_PORT},
      {"USB/TL460", ERROR_UNKNOWN_PORT},
      // Names that would add switches to the port installer's command line.
      {"USB/TL460/SN1 -action=2", ERROR_UNKNOWN_PORT},
      {"USB/-model=x/SN1", ERROR_UNKNOWN_PORT},
      // No port installer named for the model.
      {"USB/TL460/SN1", ERROR_SERVICE_NOT_FOUND},
  };
  for (const Case &c : cases) EXPECT_EQ(RunStep(c.port, "MDL:TL460", KVIoAction_RemoveUnload), c.status) << c.port;
  // Installing for a USB port succeeds here with no drivers on the machine at all.
  EXPECT_EQ(RunStep("USB/TL460/SN1", "MDL:TL460", KVIoAction_Install), 0u);
}
