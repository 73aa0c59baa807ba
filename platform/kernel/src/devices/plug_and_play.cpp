// The WDM drivers of Windows 98's Plug and Play devices, loaded as the
// configuration manager loads them: from the device's driver key.

#include <set>
#include <string>
#include <vector>

#include "quiv/kernel/device_handlers.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

// Finds the drivers named for the USB devices in the registry and loads each under a service key
// of the same name. StartDeviceDrivers walks the device and instance keys, follows an instance's
// Driver value to its class key, and splits the NTMPDriver list found there into file names. Keys
// and values that cannot be read count as empty, so an incomplete device is passed over without an
// error.
constexpr char16_t kUsbDevices[] = u"Enum\\USB";
constexpr char16_t kClasses[] = u"System\\CurrentControlSet\\Services\\Class\\";
constexpr char16_t kServices[] = u"System\\CurrentControlSet\\Services\\";

std::vector<std::u16string> SubKeys(HKEY parent, const std::u16string &path) {
  std::vector<std::u16string> names;
  HKEY key;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  WCHAR name[256];
  for (DWORD i = 0; RegEnumKeyW(key, i, name, 256) == ERROR_SUCCESS; ++i) names.emplace_back(name);
  RegCloseKey(key);
  return names;
}

std::u16string ReadText(const std::u16string &path, const char16_t *value) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::u16string();
  WCHAR text[1024] = {};
  // Keeps one character back for the terminator stored below, since registry text may come without
  // one: at most 2046 bytes arrive, so the index is at most 1023. Longer values fail and read as
  // empty.
  DWORD size = sizeof text - sizeof(WCHAR), type = 0;
  LONG status = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE *>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::u16string();
  text[size / sizeof(WCHAR)] = 0;
  return text;
}

std::u16string Trimmed(const std::u16string &text) {
  size_t first = text.find_first_not_of(u" \t"), last = text.find_last_not_of(u" \t");
  return first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
}

}  // namespace

std::u16string StartDeviceDrivers() {
  std::u16string failed;
  const Machine &machine = CurrentMachine();
  if (machine.IsNt() || machine.settings.os == OsKind::Win95) return failed;
  std::set<std::u16string> done;
  for (const std::u16string &device : SubKeys(HKEY_LOCAL_MACHINE, kUsbDevices))
    for (const std::u16string &instance : SubKeys(HKEY_LOCAL_MACHINE, std::u16string(kUsbDevices) + u"\\" + device)) {
      std::u16string driverKey = ReadText(std::u16string(kUsbDevices) + u"\\" + device + u"\\" + instance, u"Driver");
      if (driverKey.empty() || driverKey.find(u"..") != std::u16string::npos) continue;
      std::u16string files = ReadText(kClasses + driverKey, u"NTMPDriver");
      // For "a.sys, b.sys" the first pass takes "a.sys" and moves on to 6; the second takes "
      // b.sys", trims it and sets at to the size, 12, which ends the loop.
      for (size_t at = 0; at < files.size();) {
        size_t comma = files.find(u',', at);
        std::u16string file = Trimmed(files.substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at));
        at = comma == std::u16string::npos ? files.size() : comma + 1;
        // A plain file name of the drivers folder.
        if (file.empty() || file.find_first_of(u"\\/:") != std::u16string::npos) continue;
        size_t dot = file.rfind(u'.');
        std::u16string name = dot == std::u16string::npos ? file : file.substr(0, dot);
        // Marked before loading, in upper case, so a driver shared by several devices is tried
        // once and its failure is listed once.
        if (!done.insert(Upcase(name)).second) continue;
        std::u16string image = machine.WindowsDirectory() + u"\\System32\\drivers\\" + file;
        if (LoadServiceDriver(name, image, kServices + name) != ERROR_SUCCESS) failed += (failed.empty() ? u"" : u", ") + name;
      }
    }
  return failed;
}

}  // namespace quiv
