// GetOpenFileName and GetSaveFileName: a modal dialog of the window
// manager (so hooks, UI scripts and the unanswered-dialog time-out work
// as for any dialog) with the folder's files, the file name, the filters
// and, unless hidden, the read-only box; the checks the flags ask for are
// made when the user presses the dialog's OK button, a refusal told in a
// message box with the dialog kept open.
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common_dialogs.h"
#include "quiv/kernel/unicode.h"
#include "template_writer.h"

using namespace quiv;
using namespace quiv::user;

namespace {

// Carries an open or save request through one path for both widths. FileDialog checks the caller's
// structure and copies it, widened, into a FileRequest; RunFileDialog builds the template and runs
// the modal dialog; Deliver narrows the choice where needed and writes it into the caller's
// buffers. FileDialogProc works on a DialogState that lives on RunFileDialog's stack, and the OK
// button and a double-click both go through Accept, which alone fills in the chosen path. Failures
// leave a code through SetCommDlgError; cancelling leaves it at 0. GetFileTitle uses none of this.
struct Filter {
  std::u16string description;
  std::u16string patterns;  // "*.bmp;*.dib"
};

// What the caller asked and what the user chose, whatever the width.
struct FileRequest {
  bool save = false;
  HWND owner = nullptr;
  DWORD flags = 0;
  // Kept in step with the items of cmb1, because FillFileList uses the selected item's index here.
  std::vector<Filter> filters;
  DWORD filterIndex = 1;  // 1-based
  std::u16string initialFile, initialDir, title, defExt;
  // The choice.
  std::u16string path;
  bool readOnly = false;
};

struct DialogState {
  FileRequest *request;
  // The folder being listed; it changes when the user enters another, while the process's current
  // directory stays.
  std::u16string folder;
};

// A filter string: pairs of texts, ended by an empty one.
template <class Char, class Convert>
std::vector<Filter> ReadFilters(const Char *text, Convert convert) {
  std::vector<Filter> filters;
  if (text == nullptr) return filters;
  for (;;) {
    std::basic_string<Char> description(text);
    if (description.empty()) break;
    text += description.size() + 1;
    std::basic_string<Char> patterns(text);
    text += patterns.size() + 1;
    filters.push_back({convert(description), convert(patterns)});
    // An empty pattern text is itself the end mark, and reading on from it would leave the string.
    // Bitmaps, *.bmp and an empty text give one filter; the loop then stops at the empty
    // description.
    if (patterns.empty()) break;
  }
  return filters;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Counts a drive's colon as a separator: the name in C:\a\b.txt starts at 5, in C:b.txt at 2, and
// in b.txt at 0.
size_t NameStart(const std::u16string &path) {
  size_t at = path.find_last_of(u"\\/:");
  return at == std::u16string::npos ? 0 : at + 1;
}

// Where the extension starts (after its dot), or npos.
size_t ExtensionStart(const std::u16string &path) {
  size_t name = NameStart(path);
  size_t dot = path.rfind(u'.');
  // A dot before the name belongs to a folder, so C:\a.b\c has no extension. A name that ends in a
  // dot has an empty one, at the path's length, which is not npos.
  return dot == std::u16string::npos || dot < name ? std::u16string::npos : dot + 1;
}

bool IsAbsolute(const std::u16string &name) {
  // C:b.txt counts too, so that it is resolved against its drive and not joined to the listed
  // folder.
  return (name.size() >= 2 && name[1] == u':') || (!name.empty() && IsSeparator(name[0]));
}

std::u16string FullPath(const std::u16string &path) {
  WCHAR full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  // 0 is a failure and a count not below the buffer size means the text did not fit; both leave
  // the path as given.
  return n == 0 || n >= MAX_PATH * 2 ? path : std::u16string(full, n);
}

std::u16string CurrentFolder() {
  WCHAR folder[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
  return n == 0 || n >= MAX_PATH ? std::u16string(u"C:\\") : std::u16string(folder, n);
}

std::u16string Join(const std::u16string &folder, const std::u16string &name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + u"\\" + name;
}

// '*' and '?' over a name, without case.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == u'*') {
    // Tries each length the star may cover, from none to the whole rest: for *.bmp over a.bmp
    // nothing covered fails and one character succeeds. Including the full length lets a star at
    // the end match an empty rest.
    for (size_t skip = 0; skip <= name.size(); ++skip)
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != u'?' && UpcaseChar(pattern[0]) != UpcaseChar(name[0])) return false;
  return Matches(pattern.substr(1), name.substr(1));
}

bool MatchesAny(const std::u16string &patterns, const std::u16string &name) {
  size_t start = 0;
  for (;;) {
    size_t end = patterns.find(u';', start);
    // In *.bmp; *.dib the second pattern starts with a space, which is dropped below. An empty
    // piece, as after a last semicolon, matches no name.
    std::u16string one = patterns.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    while (!one.empty() && one.front() == u' ') one.erase(0, 1);
    // "*.*" takes names without a dot too, as Windows' does.
    if (one == u"*.*" || Matches(one, name)) return true;
    if (end == std::u16string::npos) return false;
    start = end + 1;
  }
}

void FillFileList(HWND dialog, const DialogState &state) {
  HWND list = GetDlgItem(dialog, lst1);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  int index = (int)SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0);
  const auto &filters = state.request->filters;
  // No selection gives -1, and a dialog without filters has nothing to select; both list the
  // folder's files unfiltered.
  std::u16string patterns = index >= 0 && index < (int)filters.size() ? filters[index].patterns : u"*.*";
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Join(state.folder, u"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Folders are not listed; Accept enters one when its name is typed.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (MatchesAny(patterns, found.cFileName)) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

std::u16string DialogTitle(const FileRequest &request) {
  if (!request.title.empty()) return request.title;
  return request.save ? u"Save As" : u"Open";
}

int Tell(HWND dialog, const FileRequest &request, const std::u16string &text, UINT type) {
  return MessageBoxW(dialog, text.c_str(), DialogTitle(request).c_str(), type);
}

// The OK button: the name typed made a full path, checked as the flags
// ask; true ends the dialog with it.
bool Accept(HWND dialog, DialogState &state) {
  FileRequest &request = *state.request;
  WCHAR typed[MAX_PATH * 2] = {};
  GetDlgItemTextW(dialog, edt1, typed, MAX_PATH * 2);
  std::u16string name = typed;
  while (!name.empty() && name.back() == u' ') name.pop_back();
  while (!name.empty() && name.front() == u' ') name.erase(0, 1);
  // The length test keeps a lone quotation mark from being taken as a pair, where size minus 2
  // would wrap round.
  if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') name = name.substr(1, name.size() - 2);
  if (name.empty()) return false;
  // A pattern typed in the name is a filter for the list.
  if (name.find_first_of(u"*?") != std::u16string::npos) {
    // Goes in front of both the filters and the combo box, so their indexes still agree.
    state.request->filters.insert(state.request->filters.begin(), Filter{name, name});
    SendDlgItemMessageW(dialog, cmb1, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Selecting by message sends no CBN_SELCHANGE, so the list is filled by hand afterwards.
    SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, 0, 0);
    FillFileList(dialog, state);
    return false;
  }
  std::u16string path = FullPath(IsAbsolute(name) ? name : Join(state.folder, name));
  // Added before the checks, so they test the name that will be returned: report with the default
  // extension txt is looked for as report.txt.
  if (ExtensionStart(path) == std::u16string::npos && !request.defExt.empty()) path += u"." + request.defExt;

  std::u16string folder = path.substr(0, NameStart(path));
  DWORD folderAttributes = GetFileAttributesW(folder.c_str());
  bool folderExists = folderAttributes != INVALID_FILE_ATTRIBUTES && (folderAttributes & FILE_ATTRIBUTE_DIRECTORY);
  DWORD attributes = GetFileAttributesW(path.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A folder's name goes into the folder.
    state.folder = path;
    SetDlgItemTextW(dialog, stc4 + 1, path.c_str());
    SetDlgItemTextW(dialog, edt1, u"");
    FillFileList(dialog, state);
    return false;
  }
  // Saving needs an existing folder even without the flags; OFN_NOVALIDATE lifts the test in both
  // cases.
  if ((request.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) || request.save) && !folderExists &&
      !(request.flags & OFN_NOVALIDATE)) {
    Tell(dialog, request, path + u"\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Stands before the create question, so with both flags a missing file is refused and not
  // offered.
  if (!request.save && (request.flags & OFN_FILEMUSTEXIST) && !exists) {
    Tell(dialog, request, path + u"\nFile not found.\nPlease verify the correct file name was given.",
         MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!request.save && (request.flags & OFN_CREATEPROMPT) && !exists &&
      Tell(dialog, request, path + u"\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
    return false;
  if (request.save && exists && (request.flags & OFN_OVERWRITEPROMPT) &&
      Tell(dialog, request, path + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return false;
  // Written only once the checks have passed, so a refused name never reaches the request.
  request.path = path;
  int filter = (int)SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0);
  // The combo box counts from 0 and nFilterIndex from 1; with nothing selected the caller's index
  // stays.
  request.filterIndex = filter >= 0 ? (DWORD)filter + 1 : request.filterIndex;
  request.readOnly = IsDlgButtonChecked(dialog, chx1) == BST_CHECKED;
  return true;
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *state = reinterpret_cast<DialogState *>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // The pointer read above is still null here, so it comes from lParam and is stored for the
      // messages that follow.
      state = reinterpret_cast<DialogState *>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const FileRequest &request = *state->request;
      for (const Filter &filter : request.filters)
        SendDlgItemMessageW(dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.description.c_str()));
      DWORD index = request.filterIndex >= 1 && request.filterIndex <= request.filters.size() ? request.filterIndex : 1;
      SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, index - 1, 0);
      SetDlgItemTextW(dialog, stc4 + 1, state->folder.c_str());
      SetDlgItemTextW(dialog, edt1, request.initialFile.c_str());
      if (request.flags & OFN_READONLY) CheckDlgButton(dialog, chx1, BST_CHECKED);
      // Comes after the filter is selected, since the list is filled by it.
      FillFileList(dialog, *state);
      SetFocus(GetDlgItem(dialog, edt1));
      // FALSE keeps the focus just set; TRUE would let the dialog manager move it to the first tab
      // stop, the list.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (Accept(dialog, *state)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case pshHelp:
          return TRUE;
        case cmb1:
          if (HIWORD(wParam) == CBN_SELCHANGE) FillFileList(dialog, *state);
          return TRUE;
        case lst1:
          if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK) {
            HWND list = GetDlgItem(dialog, lst1);
            int item = (int)SendMessageW(list, LB_GETCURSEL, 0, 0);
            WCHAR name[MAX_PATH] = {};
            if (item >= 0 && SendMessageW(list, LB_GETTEXTLEN, item, 0) < MAX_PATH) {
              SendMessageW(list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(name));
              SetDlgItemTextW(dialog, edt1, name);
            }
            // The name is in the edit by now, where Accept looks for it.
            if (HIWORD(wParam) == LBN_DBLCLK && Accept(dialog, *state)) EndDialog(dialog, IDOK);
          }
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// 1: chosen, 0: cancelled, -1: the dialog could not be shown.
int RunFileDialog(FileRequest &request) {
  DialogState state{&request, {}};
  // The folder shown: the one asked for, the initial name's, or the
  // current one.
  size_t nameStart = NameStart(request.initialFile);
  if (!request.initialDir.empty())
    state.folder = FullPath(request.initialDir);
  else if (nameStart > 0)
    state.folder = FullPath(request.initialFile.substr(0, nameStart));
  else
    state.folder = CurrentFolder();
  if (nameStart > 0 && IsAbsolute(request.initialFile)) request.initialFile = request.initialFile.substr(nameStart);

  bool readOnlyBox = !(request.flags & OFN_HIDEREADONLY);
  short height = readOnlyBox ? 126 : 114;
  TemplateWriter writer(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 280, height, DialogTitle(request));
  writer.Add(0x82, stc4, SS_LEFT, 7, 6, 40, 8, request.save ? u"Save &in:" : u"Look &in:");
  // SS_NOPREFIX shows an ampersand in a folder's name as it is instead of underlining the next
  // letter.
  writer.Add(0x82, stc4 + 1, SS_LEFT | SS_NOPREFIX, 50, 6, 222, 8);
  // Without LBS_NOTIFY the list would send neither LBN_SELCHANGE nor LBN_DBLCLK; LBS_SORT orders
  // the names, which come as the file system gives them.
  writer.Add(0x83, lst1, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 266, 56);
  // A label's mnemonic moves the focus to the next control that can take it, so the label is added
  // before its field.
  writer.Add(0x82, stc3, SS_LEFT, 7, 82, 50, 8, u"File &name:");
  writer.Add(0x81, edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 80, 150, 12);
  writer.Add(0x82, stc2, SS_LEFT, 7, 98, 50, 8, request.save ? u"Save as &type:" : u"Files of &type:");
  writer.Add(0x85, cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 96, 150, 60);
  if (readOnlyBox) writer.Add(0x80, chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 112, 100, 10, u"Open as &read-only");
  writer.Add(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 218, 79, 55, 14, request.save ? u"&Save" : u"&Open");
  writer.Add(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 218, 96, 55, 14, u"Cancel");
  if (request.flags & OFN_SHOWHELP) writer.Add(0x80, pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 218, 112, 55, 14, u"&Help");

  // Returns only when the dialog has ended, so the state on the stack outlives the procedure's use
  // of it.
  INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), writer.Template(), request.owner, FileDialogProc,
                                           reinterpret_cast<LPARAM>(&state));
  if (result == -1) return -1;
  return result == IDOK ? 1 : 0;
}

// Callers may pass the full structure or the shorter one of version 400; the fields used here lie
// in both.
template <class OFN>
bool SizeIsKnown(const OFN *ofn, size_t size400) {
  return ofn != nullptr && (ofn->lStructSize == sizeof(OFN) || ofn->lStructSize == size400);
}

// Where the name and its extension start in the path, for nFileOffset
// and nFileExtension; with no extension, the terminator's place.
void Offsets(const std::u16string &path, size_t lengthOf(const std::u16string &, size_t), WORD *nameOffset,
             WORD *extensionOffset) {
  // For C:\a\b.txt these are 5 and 7; a path without an extension gives its length for the second.
  size_t name = NameStart(path);
  size_t extension = ExtensionStart(path);
  *nameOffset = (WORD)lengthOf(path, name);
  *extensionOffset = (WORD)lengthOf(path, extension == std::u16string::npos ? path.size() : extension);
}

size_t WideLengthTo(const std::u16string &, size_t at) { return at; }
// Converts the part before the place and counts bytes, because the ANSI offsets do: a folder named
// by one two-byte character moves the name from 5 to 6.
size_t AnsiLengthTo(const std::u16string &path, size_t at) { return AnsiFromUtf16(path.substr(0, at)).size(); }

// The choice into the caller's buffers: FALSE, with FNERR_BUFFERTOOSMALL
// and the size needed in the buffer's first WORD, when it does not fit.
template <class OFN, class String, class Convert>
BOOL Deliver(OFN *ofn, const FileRequest &request, Convert convert, size_t lengthOf(const std::u16string &, size_t)) {
  String path = convert(request.path);
  // Counted in the caller's characters, bytes for ANSI, with one more for the terminator.
  if (path.size() + 1 > ofn->nMaxFile) {
    // An ANSI buffer of one byte has no room for the WORD and is left alone.
    if (ofn->nMaxFile * sizeof(path[0]) >= sizeof(WORD)) {
      WORD needed = (WORD)std::min<size_t>(path.size() + 1, 0xFFFF);
      memcpy(ofn->lpstrFile, &needed, sizeof needed);
    }
    SetCommDlgError(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    String title = convert(request.path.substr(NameStart(request.path)));
    // A title too long is cut without an error, unlike the path.
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::copy(title.begin(), title.begin() + n, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[n] = 0;
  }
  Offsets(request.path, lengthOf, &ofn->nFileOffset, &ofn->nFileExtension);
  ofn->nFilterIndex = request.filterIndex;
  // Cleared first, so that the caller's own OFN_READONLY is not taken for the user's choice.
  ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (request.readOnly) ofn->Flags |= OFN_READONLY;
  size_t extension = ExtensionStart(request.path);
  std::u16string given = extension == std::u16string::npos ? u"" : request.path.substr(extension);
  // The comparison ignores case: TXT agrees with txt, while a name without an extension differs
  // from it.
  if (!request.defExt.empty() && !EqualsNoCase(given, request.defExt)) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
    std::u16string folder = request.path.substr(0, NameStart(request.path));
    SetCurrentDirectoryW(folder.c_str());
  }
  return TRUE;
}

template <class OFN, class Char, class Widen, class String, class Convert>
BOOL FileDialog(OFN *ofn, bool save, size_t size400, Widen widen, Convert convert,
                size_t lengthOf(const std::u16string &, size_t)) {
  // Cleared before the checks, so after a cancel the caller reads 0.
  SetCommDlgError(0);
  if (!SizeIsKnown(ofn, size400)) {
    SetCommDlgError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    SetCommDlgError(CDERR_INITIALIZATION);
    return FALSE;
  }
  FileRequest request;
  request.save = save;
  request.owner = ofn->hwndOwner;
  request.flags = ofn->Flags;
  request.filters = ReadFilters<Char>(ofn->lpstrFilter, widen);
  request.filterIndex = ofn->nFilterIndex;
  // The initial name is read no further than its buffer.
  size_t initialLength = 0;
  while (initialLength < ofn->nMaxFile && ofn->lpstrFile[initialLength]) ++initialLength;
  request.initialFile = widen(std::basic_string<Char>(ofn->lpstrFile, initialLength));
  if (ofn->lpstrInitialDir) request.initialDir = widen(std::basic_string<Char>(ofn->lpstrInitialDir));
  if (ofn->lpstrTitle) request.title = widen(std::basic_string<Char>(ofn->lpstrTitle));
  if (ofn->lpstrDefExt) request.defExt = widen(std::basic_string<Char>(ofn->lpstrDefExt));
  int chosen = RunFileDialog(request);
  if (chosen < 0) {
    SetCommDlgError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (chosen == 0) return FALSE;
  return Deliver<OFN, String>(ofn, request, convert, lengthOf);
}

std::u16string WidenWide(const std::u16string &text) { return text; }
std::u16string WidenAnsi(const std::string &text) { return Utf16FromAnsi(text); }
std::u16string ToWide(const std::u16string &text) { return text; }
std::string ToAnsi(const std::u16string &text) { return AnsiFromUtf16(text); }

BOOL FileDialogW(LPOPENFILENAMEW ofn, bool save) {
  return FileDialog<OPENFILENAMEW, char16_t, decltype(&WidenWide), std::u16string>(ofn, save, OPENFILENAME_SIZE_VERSION_400W,
                                                                                   WidenWide, ToWide, WideLengthTo);
}

BOOL FileDialogA(LPOPENFILENAMEA ofn, bool save) {
  return FileDialog<OPENFILENAMEA, char, decltype(&WidenAnsi), std::string>(ofn, save, OPENFILENAME_SIZE_VERSION_400A, WidenAnsi,
                                                                            ToAnsi, AnsiLengthTo);
}

template <class Char>
short FileTitle(const Char *file, Char *title, WORD cbBuf) {
  if (file == nullptr) return -1;
  std::basic_string<Char> path(file);
  size_t at = path.find_last_of(std::basic_string<Char>{'\\', '/', ':'});
  std::basic_string<Char> name = at == std::basic_string<Char>::npos ? path : path.substr(at + 1);
  // A path that ends in a separator, such as C:\a\, has an empty name and fails with -1 like one
  // with a wildcard.
  if (name.empty() || name.find_first_of(std::basic_string<Char>{'*', '?', '<', '>', '|', '"'}) != std::basic_string<Char>::npos)
    return -1;
  // A positive answer is the size needed with the terminator: b.txt in a buffer of 3 gives 6.
  // Asking with no buffer works the same way.
  if (title == nullptr || cbBuf < name.size() + 1) return (short)(name.size() + 1);
  std::copy(name.begin(), name.end(), title);
  title[name.size()] = 0;
  return 0;
}

}  // namespace

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return FileDialogW(lpofn, false); }
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return FileDialogA(lpofn, false); }
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return FileDialogW(lpofn, true); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return FileDialogA(lpofn, true); }
short WINAPI GetFileTitleW(LPCWSTR lpszFile, LPWSTR lpszTitle, WORD cbBuf) { return FileTitle(lpszFile, lpszTitle, cbBuf); }
short WINAPI GetFileTitleA(LPCSTR lpszFile, LPSTR lpszTitle, WORD cbBuf) { return FileTitle(lpszFile, lpszTitle, cbBuf); }
