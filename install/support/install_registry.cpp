/*
 * Reads, writes and deletes values and keys below HKEY_LOCAL_MACHINE and logs failed checks to
 * g_Log. The value functions check their arguments first; the getters then go through ReadValue
 * and the setters through WriteValue, which hand back a result code that decides whether a closing
 * summary line is logged. RegRetryGetDwordValue repeats the plain getter with growing waits.
 * RegDeleteKey splits a path into parent and subkey, and RegRecursiveDeleteKey empties a key from
 * the bottom up before removing it.
 */
#include "install_registry.h"

#include <string.h>

#include <vector>

#include "glue_log.h"
#include "install_registry_internal.h"

#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif

namespace {

using install_registry::ValueArgumentsOk;
using install_registry::WriteValue;

// Makes an empty name visible in a log line. The pointer belongs to the string passed in and is
// good only while that string lives unchanged.
const char *OrNull(const CKvCiString &s) { return s.empty() ? "NULL" : s.c_str(); }

// Opens the key for reading and reads one value of the given type.
bool ReadValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD dwWantedType, std::vector<BYTE> *pvData,
               LONG *plResult) {
  CRegKeyHolder hRegKey;
  LONG lResult = RegOpenKeyExA(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, KEY_READ, hRegKey.Receive());
  *plResult = lResult;
  // LOG_CHECK logs the source text of its condition, so renaming a variable here changes the log
  // message.
  if (LOG_CHECK(lResult != ERROR_SUCCESS)) return false;
  DWORD dwType = 0;
  DWORD cbData = 0;
  // With no buffer this returns only type and size, so a value of the wrong kind is turned away
  // before its data is read.
  lResult = RegQueryValueExA(hRegKey, sValueName.c_str(), nullptr, &dwType, nullptr, &cbData);
  *plResult = lResult;
  if (LOG_CHECK(lResult != ERROR_SUCCESS)) return false;
  *plResult = 0;
  // From here a wrong type or size returns false with a result of 0, so the caller writes no
  // summary line; the failed check itself is still logged. REG_EXPAND_SZ is refused too.
  if (dwWantedType == REG_SZ) {
    if (LOG_CHECK(dwType != REG_SZ)) return false;
    if (LOG_CHECK(cbData == 0)) return false;
  } else {
    if (LOG_CHECK(dwType != REG_DWORD)) return false;
    if (LOG_CHECK((cbData == 0) || (cbData != sizeof(DWORD)))) return false;
  }
  pvData->assign(cbData, 0);
  // The buffer has the size found by the first call. A value that has grown since then fails here
  // and is reported like other registry errors.
  lResult = RegQueryValueExA(hRegKey, sValueName.c_str(), nullptr, &dwType, pvData->data(), &cbData);
  *plResult = lResult;
  if (LOG_CHECK(lResult != ERROR_SUCCESS)) return false;
  // The value may have changed between the two calls.
  if (dwType != dwWantedType || (dwWantedType == REG_DWORD && cbData != sizeof(DWORD))) {
    *plResult = 0;
    LOG_CHECK_FAILED(dwWantedType == REG_SZ ? "dwType != REG_SZ" : "dwType != REG_DWORD");
    return false;
  }
  // The value may also have shrunk, so only the bytes really returned are kept.
  pvData->resize(cbData);
  return true;
}

}  // namespace

// The output string is changed only on success. fLog controls just the summary line; failed checks
// inside ReadValue are logged either way.
bool RegGetStringValue(const CKvCiString &sPath, const CKvCiString &sValueName, CKvCiString *psValueData, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  std::vector<BYTE> vData;
  if (ValueArgumentsOk(sPath, sValueName, {{psValueData == nullptr, "psValueData == 0"}}) &&
      ReadValue(sPath, sValueName, REG_SZ, &vData, &lResult)) {
    // Up to the first NUL; stored data without one is taken as it is.
    size_t cch = 0;
    while (cch < vData.size() && vData[cch] != 0) ++cch;
    psValueData->assign(reinterpret_cast<const char *>(vData.data()), cch);
    fOk = true;
  }
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegGetStringValue (%s, %s) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                static_cast<unsigned>(lResult));
  return fOk;
}

bool RegSetStringValue(const CKvCiString &sPath, const CKvCiString &sValueName, const CKvCiString &sValueData, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  // Empty data is refused as a bad argument, so this function cannot store an empty string. The
  // size passed on is length plus one, to store the closing NUL.
  if (ValueArgumentsOk(sPath, sValueName, {{sValueData.empty(), "sValueData.empty()"}}))
    fOk = WriteValue(sPath, sValueName, REG_SZ, reinterpret_cast<const BYTE *>(sValueData.c_str()),
                     static_cast<DWORD>(sValueData.length() + 1), &lResult);
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegSetStringValue (%s, %s, %s) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                sValueData.c_str(), static_cast<unsigned>(lResult));
  return fOk;
}

bool RegGetDwordValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD *pdwValueData, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  std::vector<BYTE> vData;
  // ReadValue has made sure of exactly four bytes, which are joined lowest first: 10 27 00 00
  // becomes 0x2710, or 10000.
  if (ValueArgumentsOk(sPath, sValueName, {{pdwValueData == nullptr, "pdwValueData == 0"}}) &&
      ReadValue(sPath, sValueName, REG_DWORD, &vData, &lResult)) {
    *pdwValueData = static_cast<DWORD>(vData[0]) | (static_cast<DWORD>(vData[1]) << 8) | (static_cast<DWORD>(vData[2]) << 16) |
                    (static_cast<DWORD>(vData[3]) << 24);
    fOk = true;
  }
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegGetDwordValue (%s, %s) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                static_cast<unsigned>(lResult));
  return fOk;
}

bool RegRetryGetDwordValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD *pdwValueData, int nMaxRetries,
                           DWORD MaxSleepTime) {
  int nRetries = 0;
  DWORD TotalSleepTime = 0;
  if (ValueArgumentsOk(sPath, sValueName, {{pdwValueData == nullptr, "pdwValueData == 0"}})) {
    if (RegGetDwordValue(sPath, sValueName, pdwValueData, true)) return true;
    // The waits are 100, 200, 300 milliseconds and so on, and both limits are tested before each
    // sleep. With nMaxRetries 5 and MaxSleepTime 1000 it sleeps 100 + 200 + 300 + 400 = 1000, then
    // stops because 500 more would pass the limit: four retries after the first read.
    for (int iRetry = 1;; ++iRetry) {
      if (iRetry > nMaxRetries) {
        LOG_CHECK_FAILED("(iRetry + 1) > nMaxRetries");
        break;
      }
      DWORD dwSleep = static_cast<DWORD>(iRetry) * 100;
      if (TotalSleepTime + dwSleep > MaxSleepTime) {
        LOG_CHECK_FAILED("(TotalSleepTime + (iRetry * 100)) > MaxSleepTime");
        break;
      }
      Sleep(dwSleep);
      TotalSleepTime += dwSleep;
      nRetries = iRetry;
      if (RegGetDwordValue(sPath, sValueName, pdwValueData, true)) return true;
    }
  }
  // Success has returned earlier, so this line means failure. Bad arguments also end here, with 0
  // retries and 0 milliseconds, which is why the names go through OrNull.
  g_Log.Print(0, "RegRetryGetDwordValue (%s, %s) Failed After %d Retries and %d Milliseconds", OrNull(sPath), OrNull(sValueName),
              nRetries, static_cast<int>(TotalSleepTime));
  return false;
}

bool RegSetDwordValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD dwValueData, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  if (ValueArgumentsOk(sPath, sValueName)) {
    // Lowest byte first, the order RegGetDwordValue expects: 0x12345678 is stored as 78 56 34 12.
    BYTE abData[4] = {static_cast<BYTE>(dwValueData), static_cast<BYTE>(dwValueData >> 8), static_cast<BYTE>(dwValueData >> 16),
                      static_cast<BYTE>(dwValueData >> 24)};
    fOk = WriteValue(sPath, sValueName, REG_DWORD, abData, sizeof abData, &lResult);
  }
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegSetDwordValue (%s, %s, 0x%.8x) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                static_cast<unsigned>(dwValueData), static_cast<unsigned>(lResult));
  return fOk;
}

bool RegDeleteValue(const CKvCiString &sPath, const CKvCiString &sValueName, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  if (ValueArgumentsOk(sPath, sValueName)) {
    CRegKeyHolder hRegKey;
    lResult = RegOpenKeyExA(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, KEY_WRITE, hRegKey.Receive());
    if (LOG_CHECK(lResult != ERROR_SUCCESS)) {
    } else {
      // Deleting a value that does not exist counts as a failure, so a false result does not prove
      // the value is still there.
      lResult = RegDeleteValueA(hRegKey, sValueName.c_str());
      if (lResult != ERROR_SUCCESS)
        LOG_CHECK_FAILED("lResult != ERROR_SUCCESS");
      else
        fOk = true;
    }
  }
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegDeleteValue (%s, %s) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                static_cast<unsigned>(lResult));
  return fOk;
}

bool RegDeleteKey(const CKvCiString &sPath, bool fRecursive) {
  if (LOG_CHECK(sPath.empty())) return false;
  // Starting at -1 makes a path refused before the registry is touched still produce the summary
  // line, with 0xffffffff.
  LONG lResult = -1;
  bool fOk = false;
  CKvCiString sRegKey = sPath;
  // One trailing backslash is dropped: "SOFTWARE\Tolvane\" splits into the parent "SOFTWARE" and
  // the subkey "Tolvane".
  if (!sRegKey.empty() && sRegKey.back() == '\\') sRegKey.pop_back();
  CKvCiString::size_type isRegKey = sRegKey.rfind('\\');
  // A path without a backslash has no parent to open, so a top-level key such as "SOFTWARE" cannot
  // be deleted through this function.
  if (LOG_CHECK(isRegKey == CKvCiString::npos)) {
  } else {
    CKvCiString sSubkey = sRegKey.substr(isRegKey + 1);
    sRegKey.erase(isRegKey);
    if (LOG_CHECK(sSubkey.empty())) {
    } else if (LOG_CHECK(sRegKey.empty())) {
    } else {
      CRegKeyHolder hRegKey;
      lResult = RegOpenKeyExA(HKEY_LOCAL_MACHINE, sRegKey.c_str(), 0, KEY_ALL_ACCESS, hRegKey.Receive());
      if (LOG_CHECK(lResult != ERROR_SUCCESS)) {
      } else if (!hRegKey.IsOpen()) {
        lResult = -1;
        LOG_CHECK_FAILED("hRegKey == 0");
      } else if (fRecursive) {
        if (RegRecursiveDeleteKey(hRegKey, sSubkey) == false) {
          lResult = -1;
          LOG_CHECK_FAILED("RegRecursiveDeleteKey( hRegKey, sSubkey ) == false");
        } else {
          fOk = true;
        }
      } else {
        // On NT-based Windows this call refuses a key that has subkeys, so without fRecursive only
        // a key with none can go; its values go with it.
        lResult = RegDeleteKeyA(hRegKey, sSubkey.c_str());
        if (lResult != ERROR_SUCCESS)
          LOG_CHECK_FAILED("lResult != ERROR_SUCCESS");
        else
          fOk = true;
      }
    }
  }
  if (fOk) lResult = 0;
  if (lResult != 0) g_Log.Print(0, "RegDeleteKey (%s) Failed, lResult = 0x%.8x", sPath.c_str(), static_cast<unsigned>(lResult));
  return fOk;
}

// Deletes depth first, calling itself for each subkey with the open key as parent. A failure stops
// the walk at every level above and each level logs it, but subkeys already removed are not
// restored.
bool RegRecursiveDeleteKey(HKEY hRegKey, const CKvCiString &sSubkey) {
  if (hRegKey == nullptr) {
    LOG_CHECK_FAILED("hRegKey == 0");
    return false;
  }
  if (LOG_CHECK(sSubkey.empty())) return false;
  LONG lResult;
  CRegKeyHolder hRegSubkey;
  if ((lResult = RegOpenKeyExA(hRegKey, sSubkey.c_str(), 0, KEY_ALL_ACCESS, hRegSubkey.Receive())) != ERROR_SUCCESS) {
    LOG_CHECK_FAILED("(lResult = RegOpenKeyEx( hRegKey, sSubkey.c_str(), 0, KEY_ALL_ACCESS, &hRegSubkey )) != ERROR_SUCCESS");
    return false;
  }
  bool fOk = true;
  DWORD nSubkeys = 0;
  if ((lResult = RegQueryInfoKeyA(hRegSubkey, nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr)) != ERROR_SUCCESS) {
    LOG_CHECK_FAILED("(lResult = RegQueryInfoKey( hRegSubkey, 0, 0, 0, &nSubkeys, 0, 0, 0, 0, 0, 0, 0 )) != ERROR_SUCCESS");
    fOk = false;
  }
  if (fOk && nSubkeys > 0) {
    // Each level of the recursion has its own buffer. Registry key names have at most 255
    // characters, so this size is enough.
    std::vector<char> vName(_MAX_PATH + 1);
    char *pszSubkeyName = vName.data();
    // From the last to the first, so that each deletion leaves the indices
    // still to come in place.
    for (DWORD iSubkey = 0; iSubkey < nSubkeys; ++iSubkey) {
      // With three subkeys the indices asked for are 2, 1 and 0. The count is taken once, before
      // the first deletion.
      if ((lResult = RegEnumKeyA(hRegSubkey, (nSubkeys - iSubkey - 1), pszSubkeyName, _MAX_PATH + 1)) != ERROR_SUCCESS) {
        LOG_CHECK_FAILED(
            "(lResult = RegEnumKey( hRegSubkey, (nSubkeys - iSubkey - 1), pszSubkeyName, _MAX_PATH + 1 )) != ERROR_SUCCESS");
        fOk = false;
        break;
      }
      if (RegRecursiveDeleteKey(hRegSubkey, pszSubkeyName) == false) {
        LOG_CHECK_FAILED("RegRecursiveDeleteKey( hRegSubkey, pszSubkeyName ) == false");
        fOk = false;
        break;
      }
    }
  }
  // Closed before the delete, because Windows keeps a deleted key until its last handle is closed.
  hRegSubkey.Close();
  // A walk that failed leaves the key where it is.
  if (!fOk) return false;
  lResult = RegDeleteKeyA(hRegKey, sSubkey.c_str());
  if (LOG_CHECK(lResult != ERROR_SUCCESS)) return false;
  return true;
}

bool RegKeyIsEmpty(const CKvCiString &sPath, bool fCountValues) {
  if (LOG_CHECK(sPath.empty())) return false;
  CRegKeyHolder hRegKey;
  // A key that cannot be opened gives false without a log entry, so false means "not known to be
  // empty" and not that the key holds something.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, KEY_READ, hRegKey.Receive()) != ERROR_SUCCESS) return false;
  LONG lResult;
  DWORD nSubkeys = 0;
  DWORD nValues = 0;
  if ((lResult = RegQueryInfoKeyA(hRegKey, nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, &nValues, nullptr, nullptr,
                                  nullptr, nullptr)) != ERROR_SUCCESS) {
    LOG_CHECK_FAILED("(lResult = RegQueryInfoKey( hRegKey, 0, 0, 0, &nSubkeys, 0, 0, &nValues, 0, 0, 0, 0 )) != ERROR_SUCCESS");
    return false;
  }
  // Without fCountValues a key that has values but no subkeys still counts as empty.
  return nSubkeys == 0 && (!fCountValues || nValues == 0);
}
