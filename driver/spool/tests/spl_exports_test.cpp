// The DrvSpl entries over a job's life: what they answer, what a job that
// ends or fails leaves in the temporary folder, the font question through
// the printer's DC.
#include <windows.h>

#include <gtest/gtest.h>

#include "module_fixtures.h"
#include "printer_setup.h"
#include "spool_test_support.h"
#include "spoolside.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using namespace drawrec;
using quiv::testing::TestMachine;

// Takes jobs through the DrvSpl entries and compares the answers, the context's flags and the
// files on disk at each stage. Each test builds its own TestMachine and puts its jobs on top of
// it, so the files of one test do not count in another. Segments outlive the end of the document
// and go when the job is closed, which is why paths are copied out of the context before Close.
bool Exists(const std::u16string &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SplExportsTest, EntriesRefuseAMissingContext) {
  TestMachine machine;
  DWORD written = 5;
  EXPECT_FALSE(DrvSplStartPage(nullptr));
  EXPECT_FALSE(DrvSplEndPage(nullptr));
  // The data pointer and size are valid here, so the missing context is the only ground for
  // refusal.
  EXPECT_FALSE(DrvSplWritePrinter(nullptr, &written, sizeof written, &written));
  EXPECT_EQ(0u, written);
  // These two return nothing; the check is that they come back from a null handle.
  DrvSplEndDoc(nullptr);
  DrvSplClose(nullptr);
  Job job;
  // No start record has been written yet, and both entries still succeed on a bare context.
  EXPECT_TRUE(DrvSplStartPage(job.Handle()));
  EXPECT_TRUE(DrvSplAbort(job.Handle()));
}

TEST(SplExportsTest, TheEndOfTheDocumentCompletesItsLastSegment) {
  TestMachine machine;
  Job job;
  job.BeginPage(PageDevMode(0, 0));
  std::vector<Segment> segments = job.Finish();
  ASSERT_EQ(1u, segments.size());
  // True only if the reader got to the end of the file without a cut-off record or an unknown tag.
  EXPECT_TRUE(segments[0].parsed);
  // Compared for equality, so no other flag may be set beside the complete one.
  EXPECT_EQ(pdl::kSegmentComplete, segments[0].flags);
  EXPECT_EQ(pdl::PDL_ENDDOC, segments[0].records.back().tag);
}

TEST(SplExportsTest, AJobNobodyReadsLeavesNoSegmentsBehind) {
  // Closed before its end, aborted, or ended without a reader started:
  // the segments go with the job.
  for (int ending = 0; ending < 3; ++ending) {
    // Pass 0 only closes the job, pass 1 aborts it and then ends the document, pass 2 ends the
    // document without an abort.
    SCOPED_TRACE(ending);
    TestMachine machine;
    Job job;
    job.BeginPage(PageDevMode(0, 0));
    ASSERT_TRUE(DrvSplEndPage(job.Handle()));
    // A second page start after the page end opens a second segment, so the cleanup has more than
    // one file to find.
    ASSERT_TRUE(job.Write(Ending(TypeWord(REC_STARTPAGE))));
    // A copy of the list, because the paths are needed after Close, when the context may no longer
    // be used.
    std::vector<std::u16string> segments = job.Context()->pWriter->Segments();
    ASSERT_EQ(2u, segments.size());
    if (ending == 1) DrvSplAbort(job.Handle());
    if (ending >= 1) DrvSplEndDoc(job.Handle());
    // Neither the abort nor the end of the document removes the files; that is left to Close.
    for (const auto &path : segments) EXPECT_TRUE(Exists(path));
    job.Close();
    for (const auto &path : segments) EXPECT_FALSE(Exists(path));
  }
}

TEST(SplExportsTest, MoreJobsThanSegmentNamesLeaveTheTemporaryFolderEmpty) {
  // Each ends without a reader (aborted, or closed before its end), as
  // the ways a finished job ends are covered above.
  TestMachine machine;
  // The Job destructor closes each job at the end of its pass. Odd passes abort first, so both
  // endings run 2500 times, and a leftover segment would keep its name occupied.
  for (int i = 0; i < 5000; ++i) {
    Job job;
    ASSERT_NE(nullptr, job.Handle()) << i;
    if (i % 2) DrvSplAbort(job.Handle());
  }
  WIN32_FIND_DATAW found;
  const std::string pattern = TempFolder() + "*";
  const std::u16string wide(pattern.begin(), pattern.end());
  HANDLE find = FindFirstFileW(wide.c_str(), &found);
  std::vector<std::u16string> left;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name = found.cFileName;
      if (name != u"." && name != u"..") left.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // The message is built only when the check fails, and then the list has a first element.
  EXPECT_TRUE(left.empty()) << left.size() << " files, the first " << std::string(left[0].begin(), left[0].end());
}

TEST(SplExportsTest, AJobWhoseWriterWasReleasedEndsWithoutWritingThroughIt) {
  TestMachine machine;
  Job job;
  job.BeginPage(PageDevMode(0, 0));
  // Takes the writer away in the middle of a page, so every later entry has to cope with a null
  // pWriter.
  ReleaseJobWriter(job.Context());
  EXPECT_EQ(nullptr, job.Context()->pWriter);
  EXPECT_FALSE(DrvSplEndPage(job.Handle()));
  EXPECT_FALSE(job.Write(Ending(TypeWord(REC_STARTPAGE))));
  DrvSplEndDoc(job.Handle());
  // The end of the document has to mark the job as aborted here, and no engine may start for it.
  EXPECT_TRUE(job.Context()->dwFlags & JOB_ABORTED);
  EXPECT_FALSE(job.Context()->bEngineStarted);
  // Copied before Close, since the path lives in the context.
  const std::u16string first = job.Context()->szSpoolPath;
  job.Close();
  EXPECT_FALSE(Exists(first));
}

TEST(SplExportsTest, TheReturnPathBaseIsTheFirstSegmentWithoutItsExtension) {
  TestMachine machine;
  Job job;
  const std::u16string spool = job.Context()->szSpoolPath, base = job.Context()->szReturnBase;
  // Four characters are the length of the extension: KV000000.IDX gives the base KV000000.
  EXPECT_EQ(spool.substr(0, spool.size() - 4), base);
  EXPECT_EQ(u".IDX", spool.substr(spool.size() - 4));
}

TEST(SplExportsTest, TheFontQuestionIsAnsweredFromThePrinterDcsFonts) {
  TestMachine machine;
  // A printer over the graphics engine's test driver: the DC's fonts do
  // not depend on which driver it is.
  WCHAR folder[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  // Driver files of version 3 live in the subfolder 3 of the printer driver directory.
  const std::string driverFolder = std::string(folder, folder + lstrlenW(folder)) + "\\3\\";
  // The driver and data files are put in place before InstallPrinter is given their names.
  quiv::testing::InstallFixture(machine, "gfxfake.dll", driverFolder + "gfxfake.dll");
  machine.WriteFile(driverFolder + "fake.dat", "data");
  quiv::testing::PrinterSetup setup;
  setup.printer = u"Font Printer";
  setup.driver = u"Fake Driver";
  setup.dataFile = u"fake.dat";
  setup.driverFile = u"gfxfake.dll";
  setup.configFile = u"gfxfake.dll";
  setup.port = u"FILE:";
  ASSERT_EQ(DWORD{ERROR_SUCCESS}, quiv::testing::InstallPrinter(setup));
  // The DC must know the printer's fonts.
  HDC dc = CreateDCW(u"WINSPOOL", setup.printer.c_str(), nullptr, nullptr);
  ASSERT_NE(nullptr, dc) << GetLastError();
  DeleteDC(dc);
  Job job;
  DriverDevMode dm = PageDevMode(0, 0);
  // Copies the terminator too, two bytes per character. The name travels to the job inside the
  // start record that BeginPage writes.
  memcpy(dm.PrinterName, setup.printer.c_str(), (setup.printer.size() + 1) * 2);
  job.BeginPage(dm);
  for (const char16_t *face : {u"arial", u"ARIAL", u"No Such Face"}) {
    FontQueryRecord query{kGroupEnd | REC_FONTQUERY, {}};
    // The terminator is not copied, since the query was zeroed when it was initialised.
    memcpy(query.face, face, std::char_traits<char16_t>::length(face) * 2);
    DWORD written = 0;
    EXPECT_TRUE(job.Write(Of(query), &written));
    // A face that is found, in either spelling of its case, is answered with 68 and the unknown
    // one with 1.
    EXPECT_EQ(face[0] == u'N' ? 1u : 68u, written);
  }
  EXPECT_TRUE(job.Context()->bFontsListed);
}

}  // namespace
