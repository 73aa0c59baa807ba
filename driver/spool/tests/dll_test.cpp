// spoolside.dll as the spooler loads it for a printer: its exports take a
// job's writes, and a job that fails leaves nothing in the temporary
// folder.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include "module_fixtures.h"
#include "printer_setup.h"
#include "spool_test_support.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using namespace drawrec;

// A name the file system cannot find counts as absent, whatever the reason, so a missing folder
// and a missing file look alike here.
bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

BOOL Write(HANDLE printer, const Bytes &bytes, DWORD *written) {
  return WritePrinter(printer, const_cast<BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()), written);
}

TEST(SpoolsideDllTest, TheSpoolerHandsAJobToTheDll) {
  quiv::testing::TestMachine machine;
  quiv::testing::PrinterSetup setup;
  setup.port = u"FILE:";
  ASSERT_EQ(DWORD{ERROR_SUCCESS}, quiv::testing::InstallPrinter(setup));
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  // Level 1 returns the folder as plain text in the buffer, whose size is given in bytes and not
  // in characters.
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  quiv::testing::InstallProgram(machine, "spoolside.dll", std::string(folder, folder + lstrlenW(folder)) + "\\3\\spoolside.dll");
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(setup.printer.c_str()), &printer, &admin));
  const std::u16string dll = u"spoolside.dll";
  // The size is in bytes and includes the terminating null: 13 characters and the null make 28.
  ASSERT_EQ(DWORD{ERROR_SUCCESS}, SetPrinterDataW(printer, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                                                  reinterpret_cast<LPBYTE>(const_cast<char16_t *>(dll.c_str())),
                                                  static_cast<DWORD>((dll.size() + 1) * 2)));
  machine.WriteFile("C:\\Output\\placeholder", "");
  DOC_INFO_1A info = {const_cast<LPSTR>("Drawing"), const_cast<LPSTR>("C:\\Output\\job.bin"), const_cast<LPSTR>("NT EMF 1.008")};
  ASSERT_NE(0u, StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
  // On an empty machine the first free base number is 000. DrvSplStartDoc creates the segment and
  // writes its header, so the file must exist before any page or write.
  const std::string first = TempFolder() + "KV000000.IDX";
  EXPECT_TRUE(Exists(first));
  ASSERT_TRUE(StartPagePrinter(printer));
  DWORD written = 0;
  EXPECT_TRUE(Write(printer, StartDocBytes(PageDevMode(10, 10)), &written));
  EXPECT_TRUE(Write(printer, Ending(TypeWord(REC_STARTPAGE)), &written));
  // The paint announces a clip with its 1, and the clip's bytes follow in the same write; the
  // whole joined length must come back as written.
  const Bytes paint = Ending(Join({Of(PaintRecord{REC_PAINT, 1, {kBrushSolid, 0}, 0, {}, 0x0D0D}), ClipBytes({{0, 0, 8, 8}})}));
  EXPECT_TRUE(Write(printer, paint, &written));
  EXPECT_EQ(paint.size(), written);
  // A recorder's failure fails the write, and the job with it.
  EXPECT_FALSE(Write(printer, Of(ErrorRecord{REC_ERROR, kErrorBadParameter, kErrorMarker}), &written));
  EXPECT_EQ(0u, written);
  // The same paint was accepted before. It is refused now only because the failure has marked the
  // job aborted.
  EXPECT_FALSE(Write(printer, paint, &written));
  EndPagePrinter(printer);
  EndDocPrinter(printer);
  // An aborted job starts no renderer, and DrvSplClose deletes its segments. The file must be gone
  // once the document has ended, before the printer handle is closed.
  EXPECT_FALSE(Exists(first));
  ClosePrinter(printer);
}

}  // namespace
