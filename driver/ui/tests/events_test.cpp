// Printer and document events: set-up for the NT 4.0 printing path and the
// model's installer program, the DEVMODE handed to the graphics driver,
// the status monitor at document start. The programs started are real
// child processes that write down how they were started.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "driver_fixture.h"
#include "module_fixtures.h"
#include "proppages.h"
#include "platform_probe.h"

namespace {

using namespace driver_fixture;
using quiv::testing::InstallFixture;
using quiv::testing::Placement;

// Sends printer and document events to the driver on a test machine and checks what they leave
// behind: registry values, the DEVMODE handed out, and the log a started child process writes.
// Printer set-up is table-driven: a case fills in the model keys, installs the driver, fires one
// event and compares the traces. The document tests share one installed model and pair the "pre"
// events, which hand out a block, with the "post" events that take it back. Programs are copied
// into the driver folder of the system under test, which ends in 2 on NT 4.0 and in 3 otherwise,
// and the same folder goes into the expected command lines.
std::string DriverFolder(OsKind os) {
  return os == OsKind::Nt4 ? "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2" : "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3";
}

// --- printer set-up ----------------------------------------------------------

struct PrinterEventCase {
  const char *name;
  OsKind os;
  DWORD driverVersion;
  // False removes "User Mode Hook" from the model data; the cases then expect a refused set-up and
  // no installer run, even with an installer in place.
  bool hook;
  // Of the codes tried here, 1 lets the set-up succeed, while 0 and 5 both make it fail.
  std::optional<int> installerExit;  // InstallNTExe present, and its exit code
  INT event;
  BOOL result;
  bool userModeDriver;  // SPLUserModePrinterDriver written
  // Stays true in the two cases where the installer fails: the value is left in the registry
  // although the event returns FALSE.
  bool cmdBufOffset;
  // Needs the hook, an installer and a set-up event together: "OtherEvent" has hook and installer,
  // but deleting a printer starts nothing.
  bool installerRan;
};

// The driver version matters beside the system: version 2 is accepted on NT 4.0 and refused on
// Windows 2000, where nothing may be written.
const PrinterEventCase kPrinterEvents[] = {
    {"Nt4", OsKind::Nt4, 2, true, std::nullopt, PRINTER_EVENT_INITIALIZE, TRUE, true, true, false},
    {"Win2000KernelModeDriver", OsKind::Win2000, 2, true, std::nullopt, PRINTER_EVENT_INITIALIZE, FALSE, false, false, false},
    {"Win2000", OsKind::Win2000, 3, true, std::nullopt, PRINTER_EVENT_INITIALIZE, TRUE, false, true, false},
    // Without the hook the printer is not set up: nothing is written, and
    // "CmdBufOffset" never claims a command block the driver cannot use.
    {"Win2000WithoutHook", OsKind::Win2000, 3, false, std::nullopt, PRINTER_EVENT_INITIALIZE, FALSE, false, false, false},
    {"Nt4WithoutHook", OsKind::Nt4, 2, false, 1, PRINTER_EVENT_INITIALIZE, FALSE, false, false, false},
    {"Win2000WithoutHookConnection", OsKind::Win2000, 3, false, 1, PRINTER_EVENT_ADD_CONNECTION, FALSE, false, false, false},
    {"Nt4Installer", OsKind::Nt4, 2, true, 1, PRINTER_EVENT_INITIALIZE, TRUE, true, true, true},
    {"Win2000Installer", OsKind::Win2000, 3, true, 1, PRINTER_EVENT_ADD_CONNECTION, TRUE, false, true, true},
    {"InstallerFailed", OsKind::Win2000, 3, true, 0, PRINTER_EVENT_INITIALIZE, FALSE, false, true, true},
    {"InstallerOtherCode", OsKind::Win2000, 3, true, 5, PRINTER_EVENT_INITIALIZE, FALSE, false, true, true},
    {"OtherEvent", OsKind::Win2000, 3, true, 1, PRINTER_EVENT_DELETE, TRUE, false, false, false},
    {"OtherEventWithoutHook", OsKind::Win2000, 3, false, std::nullopt, PRINTER_EVENT_DELETE_CONNECTION, TRUE, false, false,
     false},
};

class PrinterEventTest : public DriverTest, public ::testing::WithParamInterface<PrinterEventCase> {
 protected:
  PrinterEventTest() : DriverTest(GetParam().os) {}
  // The exit code travels in the environment of the test process, so it would reach the child
  // processes of later cases if it were not removed here.
  void TearDown() override { SetEnvironmentVariableW(u"CMDREC_EXIT", nullptr); }
};

// Runs one table row: build the model, fire the event, then compare result, registry and installer
// log.
TEST_P(PrinterEventTest, SetsUpThePrinter) {
  const PrinterEventCase &c = GetParam();
  GeneralKeys keys = {{"User Mode Hook", "spoolside.dll"}};
  // An empty optional stands for a key the model data does not have, which is different from an
  // empty value.
  if (!c.hook) keys["User Mode Hook"] = std::nullopt;
  if (c.installerExit) {
    keys["InstallNTExe"] = "tlinst.exe";
    // A copy: the program names its log after its own file name.
    InstallFixture(machine_, "cmdrec.exe", DriverFolder(c.os) + "\\tlinst.exe", Placement::Copy);
    // Set before the event fires, because the child takes over the environment as it is when it
    // starts.
    SetEnvironmentVariableW(u"CMDREC_EXIT", quiv::testing::Utf16(std::to_string(*c.installerExit)).c_str());
  }
  Install(DriverModel(keys), c.driverVersion);

  EXPECT_EQ(c.result, DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), c.event, 0, 0));
  // An empty optional means the value must not exist at all; an empty string in the registry would
  // fail the comparison.
  EXPECT_EQ(c.userModeDriver ? std::optional<std::u16string>(u"spoolside.dll") : std::nullopt,
            PrinterString(u"SPLUserModePrinterDriver"));
  EXPECT_EQ(c.cmdBufOffset ? std::optional<DWORD>(4) : std::nullopt, PrinterDword(u"CmdBufOffset"));
  // Read once and without polling: the set-up has to wait for the installer, so the log must be
  // complete when the event returns.
  const std::string log = machine_.ReadFile("C:\\tlinst.log");
  if (!c.installerRan) {
    EXPECT_EQ("", log);
    return;
  }
  // Every part quoted; shown restored (SW_RESTORE) and waited for.
  const std::string folder = DriverFolder(c.os);
  // On Windows 2000 the line starts with "C:\WINNT\system32\spool\drivers\w32x86\3\tlinst.exe" in
  // quotes. Cutting at "dir:" keeps the working directory out of the comparison.
  EXPECT_EQ("line: \"" + folder + "\\tlinst.exe\" \"" + folder + "\\model.dat\" \"Tintline 460\"\n",
            log.substr(0, log.find("dir:")));
  EXPECT_NE(std::string::npos, log.find("show: 9\n"));
}

INSTANTIATE_TEST_SUITE_P(Systems, PrinterEventTest, ::testing::ValuesIn(kPrinterEvents),
                         [](const auto &info) { return std::string(info.param.name); });

class PrinterEventFailureTest : public DriverTest {};

// The driver is registered and the printer exists, but the model data cannot be opened, so the
// set-up has to stop before its first registry write.
TEST_F(PrinterEventFailureTest, WithoutModelDataNothingIsWritten) {
  Install(DriverModel({{"User Mode Hook", "spoolside.dll"}}));
  // Removed after Install, which puts the file there; HostPath turns the machine's path into the
  // one the C library can delete.
  std::remove(machine_.HostPath(DriverFolder(OsKind::Win2000) + "\\model.dat").c_str());
  EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(std::nullopt, PrinterDword(u"CmdBufOffset"));
  EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(u"No Such Printer"), PRINTER_EVENT_INITIALIZE, 0, 0));
  // Every other event answers whether the model data opened.
  for (INT event : {PRINTER_EVENT_DELETE, PRINTER_EVENT_DELETE_CONNECTION}) {
    // Both expectations are shared by the loop passes, so the trace tells which event failed.
    SCOPED_TRACE(event);
    EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), event, 0, 0));
    EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(u"No Such Printer"), event, 0, 0));
  }
}

// A failed "SPLUserModePrinterDriver" fails the set-up: the spooler-side
// DLL would not be loaded, so no "CmdBufOffset" may claim the command
// block usable. The machine's registry is made to refuse every new string
// value while numbers still go in.
class PrinterEventRefusedTest : public DriverTest {
 protected:
  // NT 4.0 is the system on which the table above expects "SPLUserModePrinterDriver"; on Windows
  // 2000 a refused string would go unnoticed.
  PrinterEventRefusedTest() : DriverTest(OsKind::Nt4) {}
};

TEST_F(PrinterEventRefusedTest, AFailedUserModeDriverWriteFailsTheSetUp) {
  Install(DriverModel({{"User Mode Hook", "spoolside.dll"}}), 2);
  // Switched on after Install, so that only what the event itself writes is refused.
  machine_.RefuseNewRegistryValues(REG_SZ);
  EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(std::nullopt, PrinterString(u"SPLUserModePrinterDriver"));
  EXPECT_EQ(std::nullopt, PrinterDword(u"CmdBufOffset"));
  // Numbers still go in: only the string was refused.
  SetPrinterDword(u"Probe", 1);
  EXPECT_EQ(std::optional<DWORD>(1), PrinterDword(u"Probe"));
}

// --- device contexts -----------------------------------------------------------

class DocumentEventTest : public DriverTest {
 protected:
  // The tests below count on Letter as the default paper. monivar.exe is only named in the model
  // here; the one test that needs the program copies it into the driver folder.
  void SetUp() override {
    SetCountry(1);
    Install(DriverModel({{"Wardlow", "monivar.exe"}}));
  }
  // Passes no device context and zero for both buffer sizes, so the driver must manage without
  // them.
  INT Event(INT event, void *in, void *out) { return DrvDocumentEvent(Printer(), nullptr, event, 0, in, 0, out); }
};

TEST_F(DocumentEventTest, CreateDcHandsOutACompleteDevModeAndFreesIt) {
  // Only two fields are marked as set; the driver has to fill in the rest from the printer's own
  // settings.
  DEVMODEW app = ForeignDevMode(DM_ORIENTATION | DM_PRINTQUALITY);
  app.dmOrientation = DMORIENT_LANDSCAPE;
  app.dmPrintQuality = DMRES_HIGH;
  DOCEVENT_CREATEDCPRE pre = {const_cast<LPWSTR>(kPrinter), const_cast<LPWSTR>(kPrinter), &app, FALSE};
  PDEVMODEW handed = nullptr;
  ASSERT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_CREATEDCPRE, &pre, &handed));
  ASSERT_NE(nullptr, handed);
  // GlobalHandle finds a handle only for memory from the global heap, so this shows how the block
  // was allocated as well as that it exists.
  HGLOBAL block = GlobalHandle(handed);
  ASSERT_NE(nullptr, block);
  // The block must hold the driver's private part too, not just the public DEVMODEW at its start.
  EXPECT_EQ(SIZE_T{DRIVER_DEVMODE_SIZE}, GlobalSize(block));
  const DriverDevMode *dm = reinterpret_cast<const DriverDevMode *>(handed);
  EXPECT_TRUE(IsOurDevMode(handed));
  EXPECT_EQ(std::u16string(kPrinter), dm->PrinterName);
  EXPECT_EQ(DMORIENT_LANDSCAPE, dm->dm.dmOrientation);
  // Best quality on Letter in landscape: 600 x 1200 dpi after the turn.
  EXPECT_EQ(600, dm->HorzRes);
  EXPECT_EQ(1200, dm->VertRes);
  // The long side of Letter lies across after the turn: 11 inches x 600 dpi = 6600.
  EXPECT_EQ(6600, dm->PhysicalWidth);

  // The post event gets the address of the pointer, the same shape the pre event filled. Once the
  // block is freed, GlobalHandle no longer knows it.
  ASSERT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_CREATEDCPOST, &handed, nullptr));
  EXPECT_EQ(nullptr, GlobalHandle(handed));
}

TEST_F(DocumentEventTest, ResetDcTakesTheDevModeItPointsTo) {
  DriverDevMode app = Defaults();
  app.ColorTemp = 2;
  // This event takes a pointer to a DEVMODE pointer, while the create event takes a
  // DOCEVENT_CREATEDCPRE structure.
  PDEVMODEW in = &app.dm;
  PDEVMODEW handed = nullptr;
  ASSERT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_RESETDCPRE, &in, &handed));
  // ColorTemp is in the private part, so finding 2 here shows that the private settings were
  // carried over and not replaced by defaults.
  EXPECT_EQ(2, reinterpret_cast<const DriverDevMode *>(handed)->ColorTemp);
  EXPECT_EQ(600, reinterpret_cast<const DriverDevMode *>(handed)->HorzRes);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_RESETDCPOST, &handed, nullptr));
  EXPECT_EQ(nullptr, GlobalHandle(handed));
}

TEST_F(DocumentEventTest, WithoutAnApplicationDevModeThePrintersIsHandedOut) {
  DOCEVENT_CREATEDCPRE pre = {nullptr, const_cast<LPWSTR>(kPrinter), nullptr, FALSE};
  PDEVMODEW handed = nullptr;
  ASSERT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_CREATEDCPRE, &pre, &handed));
  // Letter upright at normal quality: 8.5 inches x 600 dpi = 5100.
  EXPECT_EQ(5100, reinterpret_cast<const DriverDevMode *>(handed)->PhysicalWidth);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_CREATEDCPOST, &handed, nullptr));
}

TEST_F(DocumentEventTest, FailedGeometryHandsOutNothing) {
  // A stored DEVMODE whose custom paper has no size.
  DriverDevMode stored = Defaults();
  stored.dm.dmPaperSize = 256;
  stored.CustomPaperWidth = 0;
  // No application DEVMODE is passed below, so the event falls back on this stored one and meets
  // the paper without a size.
  StoreDevMode(&stored.dm);
  DOCEVENT_CREATEDCPRE pre = {nullptr, const_cast<LPWSTR>(kPrinter), nullptr, FALSE};
  // Starts out non-null on purpose: only then does the null check at the end prove that the driver
  // cleared the pointer on failure.
  PDEVMODEW handed = reinterpret_cast<PDEVMODEW>(&stored);
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, Event(DOCUMENTEVENT_CREATEDCPRE, &pre, &handed));
  EXPECT_EQ(nullptr, handed);
}

// Missing input to a pre event is "unsupported", whereas a post event with nothing to free
// succeeds, as do the page and document events that need no work.
TEST_F(DocumentEventTest, OtherEvents) {
  PDEVMODEW none = nullptr;
  DOCEVENT_CREATEDCPRE pre = {};
  // Called directly because the Event helper always passes a valid printer handle.
  EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, &pre, 0, &none));
  EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, Event(DOCUMENTEVENT_CREATEDCPRE, nullptr, &none));
  EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, Event(DOCUMENTEVENT_ESCAPE, nullptr, nullptr));
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_CREATEDCPOST, nullptr, nullptr));
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_CREATEDCPOST, &none, nullptr));
  for (INT event :
       {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOC, DOCUMENTEVENT_ABORTDOC, DOCUMENTEVENT_DELETEDC})
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(event, nullptr, nullptr)) << event;
  // A block that is not one handed out is left alone.
  DriverDevMode local = Defaults();
  // This DEVMODE lives on the stack; trying to free it as a global block would be an error, so the
  // driver has to recognise its own blocks.
  PDEVMODEW foreign = &local.dm;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_RESETDCPOST, &foreign, nullptr));
}

// --- document start -----------------------------------------------------------

std::string WaitForFile(const TestMachine &machine, const std::string &path) {
  for (int i = 0; i < 500; ++i) {
    std::string text = machine.ReadFile(path);
    if (text.find("show:") != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return machine.ReadFile(path);
}

TEST_F(DocumentEventTest, StartDocStartsTheStatusMonitor) {
  const std::string folder = DriverFolder(OsKind::Win2000);
  // The copy's name decides the name of the log, hence monivar.log below.
  InstallFixture(machine_, "cmdrec.exe", folder + "\\monivar.exe", Placement::Copy);
  ASSERT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_STARTDOC, nullptr, nullptr));
  std::string log = WaitForFile(machine_, "C:\\monivar.log");
  // The whole log is compared, so the working directory counts too: it must be the driver folder.
  EXPECT_EQ("line: \"" + folder + "\\monivar.exe\" -f\"Tintline 460\" -m\"Tintline 460\"\ndir: " + folder + "\nshow: -\n", log);
}

// A monitor that cannot be started must not keep the document from printing.
TEST_F(DocumentEventTest, StartDocGoesOnWithoutTheStatusMonitor) {
  // monivar.exe is not there.
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, Event(DOCUMENTEVENT_STARTDOC, nullptr, nullptr));
}

}  // namespace
