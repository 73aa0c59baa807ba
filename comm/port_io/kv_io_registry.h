// KVIoRegistry: the port drivers' configuration in the registry. Below the
// services root of the running Windows lie the drivers' module keys, their
// Parameters key and, below "Dravn00\Parameters\StaticDeviceConfig", one
// key per printer model ("DeviceIdentification") with the values that tune
// the drivers for it. Every operation keeps its Win32 result in the object
// (GetError) and returns it; nothing throws.
//
// Keys that are only looked at are opened for reading (so a user who may
// not write the services key still sees whether the drivers serve a
// printer); a write or a removal opens its key for writing.
#pragma once

#include <windows.h>

enum KVIoModule {
  KVIoModule_Stored = 1,  // the module of the last successful look-up
  KVIoModule_EventLogDravn = 2,
  KVIoModule_EventLogDravp = 3,
  KVIoModule_Dravn = 4,
  KVIoModule_Dravp = 5,
  KVIoModule_Dravl = 6,
};

class KVIoRegistry {
 public:
  // The services root for the port, created, for writing below it.
  explicit KVIoRegistry(LPCSTR port);
  // Opens the root, then the module's key (never creating either).
  KVIoRegistry(LPCSTR port, int moduleIndex);
  // The root, then the model's key, created when create is set.
  KVIoRegistry(LPCSTR port, LPCSTR model, BOOL create);
  // The model's key if it exists: GetError() of 0 afterwards says that the
  // port drivers serve the model.
  KVIoRegistry(LPCSTR port, LPCSTR model);
  virtual ~KVIoRegistry();
  KVIoRegistry(const KVIoRegistry &) = delete;
  KVIoRegistry &operator=(const KVIoRegistry &) = delete;

  virtual LONG OpenModuleSubKey(int moduleIndex);
  virtual LONG OpenParameters();
  virtual LONG OpenStaticDeviceConfig();
  virtual LONG OpenModel(LPCWSTR model);
  virtual LONG OpenModel(LPCSTR model);
  virtual LONG QueryKeyInfo(LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD values, LPDWORD maxValueNameLength,
                            LPDWORD maxValueLength, BOOL root);
  virtual LONG EnumKey(DWORD index, LPWSTR name, DWORD size, BOOL root);
  virtual LONG EnumKey(DWORD index, LPSTR name, DWORD size, BOOL root);
  virtual LONG EnumValue(DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data, LPDWORD dataSize, BOOL root);
  virtual LONG EnumValue(DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data, LPDWORD dataSize, BOOL root);
  virtual LONG GetDwordValue(LPCWSTR name, LPDWORD value);
  virtual LONG GetDwordValue(LPCSTR name, LPDWORD value);
  virtual LONG SetDwordValue(LPCWSTR name, DWORD value);
  virtual LONG SetDwordValue(LPCSTR name, DWORD value);
  // A string value into the buffer (size in characters in, characters
  // with the terminating zero out); the registry's error when it fails,
  // ERROR_INVALID_DATA for a value that is no string.
  virtual LONG GetStringValue(LPCWSTR name, LPSTR buffer, LPDWORD size);
  virtual LONG GetStringValue(LPCSTR name, LPSTR buffer, LPDWORD size);
  virtual LONG SetStringValue(LPCWSTR name, LPCSTR text, BOOL multi);
  // REG_SZ of the text and its zero; with multi, REG_MULTI_SZ of the text
  // and two zeros.
  virtual LONG SetStringValue(LPCSTR name, LPCSTR text, BOOL multi);
  virtual LONG SetBinaryValue(LPCWSTR name, const BYTE *data, DWORD size);
  virtual LONG SetBinaryValue(LPCSTR name, const BYTE *data, DWORD size);
  virtual void Flush();
  virtual DWORD GetError() { return m_dwLastError; }

  LONG CreateRegKeyRoot(LPCSTR port);
  LONG SetRegKeySubPath(LPCSTR subPath);
  LONG SetRegKeyModuleSubKey(int moduleIndex, BOOL create);
  LONG SetRegPathParameters(BOOL create);
  LONG SetRegPathStaticDeviceConfig(BOOL create);
  LONG SetRegPathModel(LPCSTR model, BOOL create);
  LONG SetRegValue(LPCSTR name, DWORD type, const BYTE *data, DWORD size);
  LONG QueryRegValue(LPCSTR name, LPBYTE data, LPDWORD size);
  // With a name, its tree below the current key; with null, the stored
  // module's key (and the current key is forgotten).
  LONG DeleteSubKey(LPCSTR name);
  LONG DeleteKeyTree(HKEY parent, LPCSTR name);

  // The services root for a port on the running Windows, or null.
  static LPCSTR RootPathFor(LPCSTR port);

 private:
  LONG OpenRoot(LPCSTR port, BOOL create);
  LONG UseKey(LPCSTR subPath, BOOL create);
  LONG Writable();
  LONG Store(LONG result) {
    m_dwLastError = static_cast<DWORD>(result);
    return result;
  }

  char m_szPath[512] = {};
  int m_nModuleIndex = 0;
  HKEY m_hCurrentKey = nullptr;
  HKEY m_hRootKey = nullptr;
  DWORD m_dwLastError = ERROR_SUCCESS;
  DWORD m_dwScratch = 0;
  char m_szRootPath[64] = {};
  bool m_bCurrentWritable = false;
  bool m_bRootWritable = false;
};
