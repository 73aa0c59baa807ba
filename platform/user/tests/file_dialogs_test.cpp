// The common file dialogs answered the way a user would: a name typed and
// Save pressed, a file that exists and the question whether to replace
// it, a file that must exist, a cancel; the caller's buffers and flags.
#include <commdlg.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

// A test first calls TypeAndPress and fills answers_, and only then opens the dialog: the call
// does not return until the dialog closes, so the hook has to do the user's part from inside it.
// What the hook saw is left in the members for the test to check afterwards.
class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(u"C:\\pictures", nullptr);
    Touch("C:\\pictures\\page1.bmp");
    Touch("C:\\pictures\\notes.txt");
    hook_.journal = [this](const std::string &line) { journal_.push_back(line); };
    hook_.messageBox = [this](HWND, std::u16string_view text, std::u16string_view, UINT type) {
      asked_.emplace_back(text);
      types_.push_back(type);
      // Answers are used up from the front, one for each message box. When none are left the
      // answer is IDNO, so an unexpected question never agrees to replace a file.
      int answer = answers_.empty() ? IDNO : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    };
    quiv::user::SetUiHook(&hook_);
  }
  // The hook's functions use this fixture's members, so it is taken off before gtest destroys
  // them.
  void TearDown() override { quiv::user::SetUiHook(nullptr); }
  // The stream is a temporary, so the file is written and closed when the statement ends.
  void Touch(const char *path) { std::ofstream(machine_.HostPath(path)) << "x"; }

  // The user types the name and presses the default button, as often as
  // the dialog stays open (up to three times), then cancels.
  void TypeAndPress(const char16_t *name, int *presses = nullptr) {
    // The function runs later, during the dialog call, and holds only the pointers: name and
    // presses must still be valid then.
    hook_.dialog = [this, name, presses](HWND dialog) {
      dialog_ = dialog;
      readOnlyBox_ = GetDlgItem(dialog, chx1) != nullptr;
      HWND list = GetDlgItem(dialog, lst1);
      listed_.clear();
      // The list is copied before the name is typed, so it shows what the dialog offered at the
      // start.
      for (int i = 0; i < (int)SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
        char16_t item[MAX_PATH] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
        listed_.push_back(item);
      }
      SetDlgItemTextW(dialog, edt1, name);
      // An accepted name closes the dialog, so the window is checked before each press. The limit
      // of three ends the loop when every press is refused, and the cancel below then lets the
      // dialog call return.
      for (int i = 0; i < 3 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) {
        SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
        if (presses) ++*presses;
      }
      if (IsWindow(dialog) && IsWindowVisible(dialog)) SendDlgItemMessageW(dialog, IDCANCEL, BM_CLICK, 0, 0);
    };
  }

  // The structure keeps the caller's pointers, so both buffers must outlive it. The file buffer is
  // also input, the name first shown, and must start with a null when there is none.
  static OPENFILENAMEW SaveBitmapRequest(char16_t *file, DWORD size, char16_t *title, DWORD titleSize) {
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    // Pairs of description and pattern, each ended by a null. The list needs one more null at its
    // end, which the literal's own terminator supplies. The filter index counts from 1, so 1 means
    // *.bmp.
    ofn.lpstrFilter = u"Image files (*.bmp)\0*.bmp\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = titleSize;
    ofn.lpstrInitialDir = u"C:\\pictures";
    ofn.lpstrTitle = u"Save page 1";
    ofn.lpstrDefExt = u"bmp";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    return ofn;
  }

  quiv::testing::TestMachine machine_;
  quiv::user::UiHook hook_;
  std::vector<std::string> journal_;
  std::vector<std::u16string> asked_;
  std::vector<UINT> types_;
  std::vector<int> answers_;
  std::vector<std::u16string> listed_;
  HWND dialog_ = nullptr;
  // Starts as true, so the check that the box is hidden can only pass if the hook really looked at
  // a dialog.
  bool readOnlyBox_ = true;
};

TEST_F(FileDialogsTest, ANameTypedWithoutExtensionIsSavedInTheFolderWithTheDefaultExtension) {
  TypeAndPress(u"page2");
  char16_t file[MAX_PATH] = {}, title[64] = {};
  OPENFILENAMEW ofn = SaveBitmapRequest(file, MAX_PATH, title, 64);
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(u"C:\\pictures\\page2.bmp"), file);
  EXPECT_EQ(std::u16string(u"page2.bmp"), title);
  // "C:\pictures\" has 12 characters, so the name starts at 12, and "page2." takes six more, which
  // puts the extension at 18.
  EXPECT_EQ(12, ofn.nFileOffset);
  EXPECT_EQ(18, ofn.nFileExtension);
  EXPECT_EQ(1u, ofn.nFilterIndex);
  EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
  EXPECT_TRUE(asked_.empty()) << "a new file is not asked about";
  EXPECT_FALSE(readOnlyBox_) << "OFN_HIDEREADONLY";
  // The folder's files of the chosen filter were listed.
  EXPECT_EQ(std::vector<std::u16string>{u"page1.bmp"}, listed_);
  EXPECT_FALSE(IsWindow(dialog_));
  // The dialog is in the journal with its title.
  bool shown = false;
  for (const std::string &line : journal_) shown |= line.find("Save page 1") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(FileDialogsTest, ReplacingAFileThatExistsIsAskedFirst) {
  struct Case {
    const char *what;
    std::vector<int> answers;
    BOOL result;
    int presses;
  } cases[] = {
      {"yes replaces it", {IDYES}, TRUE, 1},
      {"no keeps the dialog open, yes the second time", {IDNO, IDYES}, TRUE, 2},
      {"no every time, then cancel", {IDNO, IDNO, IDNO}, FALSE, 3},
  };
  for (const Case &c : cases) {
    asked_.clear();
    types_.clear();
    // The hook removes answers as it gives them, so it works on a copy of the case's list.
    answers_ = c.answers;
    int presses = 0;
    TypeAndPress(u"page1", &presses);
    char16_t file[MAX_PATH] = {};
    OPENFILENAMEW ofn = SaveBitmapRequest(file, MAX_PATH, nullptr, 0);
    EXPECT_EQ(c.result, GetSaveFileNameW(&ofn)) << c.what;
    EXPECT_EQ(c.presses, presses) << c.what;
    // Each press asks exactly one question, so the two counts agree. This has to be an assertion,
    // because asked_[0] is read next.
    ASSERT_EQ((size_t)c.presses, asked_.size()) << c.what;
    EXPECT_EQ(u"C:\\pictures\\page1.bmp already exists.\nDo you want to replace it?", asked_[0]);
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONEXCLAMATION), types_[0]);
    EXPECT_EQ(0u, CommDlgExtendedError()) << "a cancel is no failure";
    if (c.result) {
      EXPECT_EQ(std::u16string(u"C:\\pictures\\page1.bmp"), file);
    }
  }
}

TEST_F(FileDialogsTest, OpeningAFileThatMustExist) {
  // A missing one is refused and the user told; one that is there is taken.
  char16_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = u"Text (*.txt)\0*.txt\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = u"C:\\pictures";
  ofn.Flags = OFN_FILEMUSTEXIST;
  int presses = 0;
  TypeAndPress(u"missing.txt", &presses);
  // One OK for each of the three presses, as each brings up the "File not found" message again.
  answers_ = {IDOK, IDOK, IDOK};
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(3, presses);
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(u"C:\\pictures\\missing.txt\nFile not found.\nPlease verify the correct file name was given.", asked_[0]);
  EXPECT_TRUE(readOnlyBox_);
  EXPECT_EQ(std::vector<std::u16string>{u"notes.txt"}, listed_);

  asked_.clear();
  // The name differs from the file on disk only in case: it must be found all the same, and the
  // path returned keeps the case that was typed.
  TypeAndPress(u"NOTES.TXT");
  ofn.Flags |= OFN_READONLY;
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(u"C:\\pictures\\NOTES.TXT"), file);
  EXPECT_TRUE(ofn.Flags & OFN_READONLY) << "the box was checked as the caller asked";
  EXPECT_TRUE(asked_.empty());
}

TEST_F(FileDialogsTest, TheCallersMistakesAndAShortBuffer) {
  char16_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn = SaveBitmapRequest(file, MAX_PATH, nullptr, 0);
  // No user has been set up yet, because a wrong size has to be refused before a dialog opens.
  ofn.lStructSize = 10;
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ((DWORD)CDERR_STRUCTSIZE, CommDlgExtendedError());
  // The size before Windows 2000's additions is taken too.
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  TypeAndPress(u"new");
  EXPECT_TRUE(GetSaveFileNameW(&ofn));

  // A buffer too short for the path: its first word says what it needs.
  char16_t small[8] = {};
  ofn = SaveBitmapRequest(small, 8, nullptr, 0);
  TypeAndPress(u"longer_name");
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ((DWORD)FNERR_BUFFERTOOSMALL, CommDlgExtendedError());
  // The folder with its backslash is 12 characters, "longer_name" 11 and ".bmp" 4; with the null
  // that makes 28.
  EXPECT_EQ(std::u16string(u"C:\\pictures\\longer_name.bmp").size() + 1, (size_t)small[0]);
}

TEST_F(FileDialogsTest, TheAnsiFormsTakeTheMachinesCodePage) {
  TypeAndPress(u"Страница");
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "\xD0\xE0\xF1\xF2\xF0 (*.bmp)\0*.bmp\0";  // "Растр" in 1251
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = "C:\\pictures";
  ofn.lpstrDefExt = "bmp";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_STREQ("C:\\pictures\\\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0.bmp", file);
  // Offsets count bytes here. Code page 1251 has one byte for each letter, so the eight letters
  // and the dot put the extension at 12 + 8 + 1 = 21.
  EXPECT_EQ(12, ofn.nFileOffset);
  EXPECT_EQ(21, ofn.nFileExtension);
  char title[16];
  EXPECT_EQ(0, GetFileTitleA(file, title, sizeof title));
  EXPECT_STREQ("\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0.bmp", title);
  // Twelve bytes of name and the null make 13; a buffer that is too small gets the needed size as
  // the result and not 0.
  EXPECT_EQ(13, GetFileTitleA(file, title, 4)) << "the size it needs";
}

TEST_F(FileDialogsTest, ThePrintDialogGivesTheDefaultPrinterOnly) {
  PRINTDLGW pd = {};
  pd.lStructSize = sizeof pd;
  // PD_RETURNDEFAULT asks for the default printer without showing a dialog, so no user is set up
  // for these calls.
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  // This machine has no printer yet.
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ((DWORD)PDERR_NODEFAULTPRN, CommDlgExtendedError());
  pd.lStructSize = 8;
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ((DWORD)CDERR_STRUCTSIZE, CommDlgExtendedError());
}

}  // namespace
