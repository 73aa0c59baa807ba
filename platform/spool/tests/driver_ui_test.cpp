// DocumentProperties, DeviceCapabilities, AdvancedDocumentProperties,
// PrinterProperties, DevQueryPrint and the printer event of AddPrinter,
// answered by a printer's configuration DLL (uifake.dll).
#include <winddiui.h>
#include <wingdi.h>

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixtures.h"
#include "spool_fixture.h"

namespace {

using namespace spool_fixture;
using quiv::OsKind;
using quiv::testing::InstallFixture;

const char *DriverFolder(OsKind os) {
  switch (os) {
    case OsKind::Win98:
      return "C:\\WINDOWS\\SYSTEM";
    case OsKind::Nt4:
      return "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2";
    default:
      return "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3";
  }
}

class DriverUiTest : public SpoolTest {
 protected:
  explicit DriverUiTest(OsKind os = OsKind::Win2000) : SpoolTest(os), os_(os) {}
  void SetUp() override {
    SpoolTest::SetUp();
    InstallFixture(machine_, "uifake.dll", std::string(DriverFolder(os_)) + "\\uifake.dll");
    PrinterSetup setup = Standard();
    setup.configFile = u"uifake.dll";
    Install(setup);
    printer_ = Open(u"Tintline 460");
  }
  void TearDown() override { ClosePrinter(printer_); }
  std::optional<DWORD> EventSeen() {
    DWORD value = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer_, u"EventSeen", &type, reinterpret_cast<BYTE *>(&value), 4, &needed) != ERROR_SUCCESS)
      return std::nullopt;
    return value;
  }

  OsKind os_;
  HANDLE printer_ = nullptr;
};

TEST_F(DriverUiTest, WideDocumentProperties) {
  EXPECT_EQ(300, DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
  std::vector<BYTE> out(300);
  DEVMODEW *dm = reinterpret_cast<DEVMODEW *>(out.data());
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, nullptr, dm, nullptr, DM_OUT_BUFFER));
  EXPECT_EQ(std::u16string(u"Tintline 460"), dm->dmDeviceName);
  EXPECT_EQ(2, dm->dmCopies);
  EXPECT_EQ(1, out[220]);
  // By name, without a handle.
  ASSERT_EQ(IDOK,
            DocumentPropertiesW(nullptr, nullptr, const_cast<LPWSTR>(u"Tintline 460"), dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(3, dm->dmCopies);
  EXPECT_EQ(2, out[220]);
}

// The driver's property sheets through the common property-sheet UI, the
// user's part played by a UI script of one rule.
class DriverSheetTest : public DriverUiTest {
 protected:
  void TearDown() override {
    unsetenv("QUIV_UI_SCRIPT");
    DriverUiTest::TearDown();
  }
  void Script(const std::string &steps) {
    std::string path = machine_.Root() + "/script.json";
    std::ofstream(path) << R"({"rules": [{"window": {"class": "#32770", "caption": "Свойства: Tintline 460"}, "do": )" << steps
                        << "}]}";
    setenv("QUIV_UI_SCRIPT", path.c_str(), 1);
  }
  std::string Journal() {
    std::ifstream in(machine_.Root() + "/run/ui-journal.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The printer's DEVMODE as the driver gives it (2 copies, private bytes 1).
  std::vector<BYTE> Current() {
    std::vector<BYTE> dm(300);
    EXPECT_EQ(IDOK,
              DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW *>(dm.data()), nullptr, DM_OUT_BUFFER));
    return dm;
  }
};

TEST_F(DriverSheetTest, APromptShowsTheSheetAndTheEditedDevModeComesBack) {
  Script(R"([{"set_text": 100, "text": "7"}, {"click": "OK"}])");
  std::vector<BYTE> in = Current(), out(300, 0xEE);
  in[230] = 0x5A;  // the private part travels through the sheet
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW *>(out.data()),
                                      reinterpret_cast<DEVMODEW *>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT));
  const DEVMODEW *dm = reinterpret_cast<const DEVMODEW *>(out.data());
  EXPECT_EQ(7, dm->dmCopies);
  EXPECT_EQ(std::u16string(u"Tintline 460"), dm->dmDeviceName);
  EXPECT_EQ(0x5A, out[230]);
  EXPECT_EQ(1, out[220]);
  std::string journal = Journal();
  EXPECT_NE(journal.find(R"("what":"end","sheet")"), std::string::npos) << journal;
  EXPECT_NE(journal.find(R"("kind":"Edit","id":100,"text":"7")"), std::string::npos) << journal;
}

TEST_F(DriverSheetTest, ACancelledPromptLeavesTheOutputAlone) {
  Script(R"([{"set_text": 100, "text": "9"}, {"click": "Отмена"}])");
  std::vector<BYTE> in = Current(), out(300, 0xEE);
  EXPECT_EQ(IDCANCEL, DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW *>(out.data()),
                                          reinterpret_cast<DEVMODEW *>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT));
  EXPECT_EQ(std::vector<BYTE>(300, 0xEE), out);
}

TEST_F(DriverSheetTest, APromptWithoutAnInputStartsFromTheDriversDefaults) {
  // One buffer for both, as programs pass it; without DM_IN_BUFFER it is not read.
  Script(R"([{"click": "OK"}])");
  std::vector<BYTE> both = Current();
  ASSERT_EQ(2, reinterpret_cast<DEVMODEW *>(both.data())->dmCopies);
  DEVMODEW *dm = reinterpret_cast<DEVMODEW *>(both.data());
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, nullptr, dm, dm, DM_OUT_BUFFER | DM_IN_PROMPT));
  EXPECT_EQ(1, dm->dmCopies);
}

TEST_F(DriverSheetTest, TheNarrowPromptMergesBackIntoTheNarrowBuffer) {
  Script(R"([{"set_text": 100, "text": "4"}, {"click": "OK"}])");
  std::vector<BYTE> narrow(236, 0);
  DEVMODEA *dm = reinterpret_cast<DEVMODEA *>(narrow.data());
  ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer_, nullptr, dm, nullptr, DM_OUT_BUFFER));
  narrow[160] = 0x33;
  ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer_, nullptr, dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT));
  EXPECT_EQ(4, dm->dmCopies);
  EXPECT_STREQ("Tintline 460", reinterpret_cast<const char *>(dm->dmDeviceName));
  EXPECT_EQ(0x33, narrow[160]);
  // AdvancedDocumentProperties shows the same sheet; the rule has fired, so
  // nobody answers and the sheet ends cancelled.
  setenv("QUIV_UI_TIMEOUT", "20", 1);
  EXPECT_EQ(0, AdvancedDocumentPropertiesA(nullptr, printer_, nullptr, dm, dm));
  unsetenv("QUIV_UI_TIMEOUT");
  EXPECT_EQ(4, dm->dmCopies);
}

TEST_F(DriverSheetTest, PrinterPropertiesShowTheDeviceSheet) {
  Script(R"([{"set_text": 100, "text": "5"}, {"click": "OK"}])");
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  DWORD value = 0, type = 0, needed = 0;
  ASSERT_EQ(DWORD{ERROR_SUCCESS},
            GetPrinterDataW(printer_, u"SheetCopies", &type, reinterpret_cast<BYTE *>(&value), sizeof value, &needed));
  EXPECT_EQ(5u, value);
  // Unanswered, the sheet ends cancelled.
  setenv("QUIV_UI_TIMEOUT", "20", 1);
  SetLastError(0);
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));
  unsetenv("QUIV_UI_TIMEOUT");
  EXPECT_EQ(DWORD{ERROR_CANCELLED}, GetLastError());
}

TEST_F(DriverUiTest, NarrowDocumentPropertiesKeepThePrivatePart) {
  // The narrow DEVMODE is 64 bytes shorter; the private part travels as it is.
  EXPECT_EQ(236, DocumentPropertiesA(nullptr, printer_, nullptr, nullptr, nullptr, 0));
  std::vector<BYTE> in(236, 0);
  DEVMODEA *dm = reinterpret_cast<DEVMODEA *>(in.data());
  strcpy(reinterpret_cast<char *>(dm->dmDeviceName), "\xCF\xF0\xE8\xED\xF2\xE5\xF0");  // "Принтер" in 1251
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmDriverExtra = 80;
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmFields = DM_COPIES;
  dm->dmCopies = 7;
  for (int i = 0; i < 80; ++i) in[156 + i] = static_cast<BYTE>(i);
  std::vector<BYTE> out(236, 0xEE);
  DEVMODEA *result = reinterpret_cast<DEVMODEA *>(out.data());
  ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer_, nullptr, result, dm, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(sizeof(DEVMODEA), result->dmSize);
  EXPECT_EQ(80, result->dmDriverExtra);
  EXPECT_EQ(8, result->dmCopies);
  EXPECT_STREQ("\xCF\xF0\xE8\xED\xF2\xE5\xF0", reinterpret_cast<char *>(result->dmDeviceName));
  for (int i = 0; i < 80; ++i) EXPECT_EQ(i + 1, out[156 + i]) << i;
  // In place.
  ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer_, nullptr, dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(8, dm->dmCopies);
  EXPECT_EQ(1, in[156]);
}

TEST_F(DriverUiTest, AdvancedDocumentPropertiesWithoutTheExport) {
  // Through DocumentProperties with a prompt, which nobody answers.
  EXPECT_EQ(300, AdvancedDocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr));
  EXPECT_EQ(236, AdvancedDocumentPropertiesA(nullptr, printer_, nullptr, nullptr, nullptr));
  std::vector<BYTE> out(300);
  setenv("QUIV_UI_TIMEOUT", "20", 1);
  EXPECT_EQ(0, AdvancedDocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW *>(out.data()), nullptr));
  unsetenv("QUIV_UI_TIMEOUT");
}

TEST_F(DriverUiTest, DeviceCapabilities) {
  EXPECT_EQ(2, DeviceCapabilitiesW(u"Tintline 460", nullptr, DC_PAPERS, nullptr, nullptr));
  WORD papers[2] = {};
  EXPECT_EQ(2, DeviceCapabilitiesA("Tintline 460", nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(papers), nullptr));
  EXPECT_EQ(9, papers[0]);
  EXPECT_EQ(256, papers[1]);
  // Names in the code page, each cut to its 64-byte slot.
  char names[2 * 64];
  memset(names, 'x', sizeof(names));
  ASSERT_EQ(2, DeviceCapabilitiesA("Tintline 460", nullptr, DC_PAPERNAMES, names, nullptr));
  EXPECT_STREQ("\xCB\xE8\xF1\xF2 A4", names);
  EXPECT_EQ(63u, strlen(names + 64));
  EXPECT_EQ('\xC1', names[64]);
  // The narrow DEVMODE reaches the driver in the wide form.
  DEVMODEA dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmFields = DM_COPIES;
  dm.dmCopies = 5;
  EXPECT_EQ(5, DeviceCapabilitiesA("Tintline 460", nullptr, DC_COPIES, nullptr, &dm));
  EXPECT_EQ(-1, DeviceCapabilitiesW(u"Tintline 460", nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr));
  SetLastError(0);
  EXPECT_EQ(-1, DeviceCapabilitiesW(u"No Such Printer", nullptr, DC_PAPERS, nullptr, nullptr));
  EXPECT_EQ(DWORD{ERROR_INVALID_PRINTER_NAME}, GetLastError());
}

TEST_F(DriverUiTest, DevQueryPrintAsksTheDriver) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmCopies = 13;
  DWORD resource = 99;
  EXPECT_FALSE(DevQueryPrint(printer_, &dm, &resource));
  EXPECT_EQ(0u, resource);
  dm.dmCopies = 1;
  EXPECT_TRUE(DevQueryPrint(printer_, &dm, &resource));
  EXPECT_FALSE(DevQueryPrint(nullptr, &dm, &resource));
}

TEST_F(DriverUiTest, DocumentEventsReachTheDriverThatKeepsItsState) {
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, DocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, DocumentEvent(printer_, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr));
  ULONG seen = 0;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, DocumentEvent(printer_, nullptr, DOCUMENTEVENT_ESCAPE, 0, nullptr, sizeof seen, &seen));
  EXPECT_EQ(2u, seen);
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
  // A configuration DLL without DrvDocumentEvent.
  InstallFixture(machine_, "splfake.dll", std::string(DriverFolder(os_)) + "\\splfake.dll");
  PrinterSetup plain = Standard();
  plain.printer = u"Plain";
  plain.driver = u"Plain driver";
  plain.configFile = u"splfake.dll";
  Install(plain);
  HANDLE other = Open(u"Plain");
  EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, DocumentEvent(other, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
  ClosePrinter(other);
}

TEST_F(DriverUiTest, AddPrinterSendsTheInitializeEvent) {
  EXPECT_EQ(std::optional<DWORD>(PRINTER_EVENT_INITIALIZE), EventSeen());
}

class DriverUi98Test : public DriverUiTest {
 protected:
  DriverUi98Test() : DriverUiTest(OsKind::Win98) {}
};

TEST_F(DriverUi98Test, NoPrinterEventsOnWindows98) { EXPECT_EQ(std::nullopt, EventSeen()); }

TEST_F(DriverUi98Test, DocumentPropertiesOnWindows98) {
  EXPECT_EQ(300, DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
}

class MissingConfigDllTest : public SpoolTest {};

TEST_F(MissingConfigDllTest, QueriesFailAndJobsPrint) {
  Install();  // proppages.dll is not in the driver folder
  HANDLE printer = Open(u"Tintline 460");
  EXPECT_EQ(-1, DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(-1, DeviceCapabilitiesW(u"Tintline 460", nullptr, DC_PAPERS, nullptr, nullptr));
  EXPECT_TRUE(DevQueryPrint(printer, nullptr, nullptr));
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, DocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
  ClosePrinter(printer);
}

}  // namespace
