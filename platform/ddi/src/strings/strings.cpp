// EngMultiByteToUnicodeN and EngUnicodeToMultiByteN: the machine's ANSI
// code page, sizes in bytes, the output cut where the buffer ends.
#include <windows.h>
#include <winddi.h>

#include <vector>

// Converts strings between the ANSI code page and UTF-16 in buffers counted in bytes. Both
// functions first ask the Windows converter for the needed length, then convert straight into the
// caller's buffer if it fits, or into a temporary one whose start is copied. No terminator is
// added, and the count reported is what was written.
VOID APIENTRY EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, PULONG BytesInUnicodeString,
                                     PCHAR MultiByteString, ULONG BytesInMultiByteString) {
  ULONG room = MaxBytesInUnicodeString / sizeof(WCHAR);
  int made = 0;
  if (UnicodeString && MultiByteString && room > 0 && BytesInMultiByteString > 0) {
    int needed = MultiByteToWideChar(CP_ACP, 0, MultiByteString, int(BytesInMultiByteString), nullptr, 0);
    if (needed > 0 && ULONG(needed) <= room) {
      made = MultiByteToWideChar(CP_ACP, 0, MultiByteString, int(BytesInMultiByteString), UnicodeString, needed);
    } else if (needed > 0) {
      // The converter fails on a short buffer, so the whole text is made here first. With 7 bytes
      // of room and 5 characters needed, 3 are copied and 6 bytes reported.
      std::vector<WCHAR> all(static_cast<size_t>(needed));
      MultiByteToWideChar(CP_ACP, 0, MultiByteString, int(BytesInMultiByteString), all.data(), needed);
      for (ULONG i = 0; i < room; ++i) UnicodeString[i] = all[i];
      made = int(room);
    }
  }
  // Zero is reported when an argument is null or empty or the conversion fails, since made then
  // stays 0.
  if (BytesInUnicodeString) *BytesInUnicodeString = ULONG(made) * sizeof(WCHAR);
}

// The same steps in reverse; an odd trailing byte of input is dropped by the division, so 5 bytes
// are read as 2 characters.
VOID APIENTRY EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString, PULONG BytesInMultiByteString,
                                     PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  int chars = int(BytesInUnicodeString / sizeof(WCHAR));
  int made = 0;
  if (MultiByteString && UnicodeString && MaxBytesInMultiByteString > 0 && chars > 0) {
    int needed = WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, nullptr, 0, nullptr, nullptr);
    if (needed > 0 && ULONG(needed) <= MaxBytesInMultiByteString) {
      made = WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, MultiByteString, needed, nullptr, nullptr);
    } else if (needed > 0) {
      std::vector<char> all(static_cast<size_t>(needed));
      WideCharToMultiByte(CP_ACP, 0, UnicodeString, chars, all.data(), needed, nullptr, nullptr);
      for (ULONG i = 0; i < MaxBytesInMultiByteString; ++i) MultiByteString[i] = all[i];
      made = int(MaxBytesInMultiByteString);
    }
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = ULONG(made);
}
