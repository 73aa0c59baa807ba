// The REG_BINARY writer, kept in its own object so that only the program
// that calls it carries it.
#include "install_registry.h"

#include "glue_log.h"

bool RegSetBinaryValue(const CKvCiString &sPath, const CKvCiString &sValueName, const BYTE *pbData, DWORD cbData, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  if (sPath.empty()) {
    LOG_CHECK_FAILED("sPath.empty()");
  } else if (sValueName.empty()) {
    LOG_CHECK_FAILED("sValueName.empty()");
  } else if (pbData == nullptr) {
    LOG_CHECK_FAILED("pbData == 0");
  } else if (cbData == 0) {
    LOG_CHECK_FAILED("cbData == 0");
  } else {
    HKEY hRegKey = nullptr;
    DWORD dwDisposition = 0;
    lResult = RegCreateKeyExA(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &hRegKey, &dwDisposition);
    if (lResult != ERROR_SUCCESS) {
      LOG_CHECK_FAILED("lResult != ERROR_SUCCESS");
    } else {
      lResult = RegSetValueExA(hRegKey, sValueName.c_str(), 0, REG_BINARY, pbData, cbData);
      if (lResult != ERROR_SUCCESS) {
        LOG_CHECK_FAILED("lResult != ERROR_SUCCESS");
      } else {
        RegFlushKey(hRegKey);
        fOk = true;
      }
      RegCloseKey(hRegKey);
    }
  }
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegSetBinaryValue (%s, %s) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                static_cast<unsigned>(lResult));
  return fOk;
}
