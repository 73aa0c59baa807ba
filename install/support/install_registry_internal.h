// Pieces shared by the registry objects. Inline, so that an object using
// them needs no other object of the library.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "ci_string.h"
#include "glue_log.h"
#include "handle_holder.h"

namespace install_registry {

// One more argument check of a value call: whether it fails, and its text.
struct ArgumentCheck {
  bool fFailed;
  const char *pszCheck;
};

// Logs the first check a value call's arguments fail: the key path, the
// value name, then the call's own checks in their order.
inline bool ValueArgumentsOk(const CKvCiString &sPath, const CKvCiString &sValueName,
                             std::initializer_list<ArgumentCheck> atMore = {}) {
  const ArgumentCheck atNamed[] = {{sPath.empty(), "sPath.empty()"}, {sValueName.empty(), "sValueName.empty()"}};
  for (const ArgumentCheck &tCheck : atNamed)
    if (tCheck.fFailed) {
      LOG_CHECK_FAILED(tCheck.pszCheck);
      return false;
    }
  for (const ArgumentCheck &tCheck : atMore)
    if (tCheck.fFailed) {
      LOG_CHECK_FAILED(tCheck.pszCheck);
      return false;
    }
  return true;
}

// Creates or opens the key for writing and sets one value.
inline bool WriteValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD dwType, const BYTE *pbData, DWORD cbData,
                       LONG *plResult) {
  CRegKeyHolder hRegKey;
  DWORD dwDisposition = 0;
  LONG lResult = RegCreateKeyExA(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                 hRegKey.Receive(), &dwDisposition);
  *plResult = lResult;
  if (LOG_CHECK(lResult != ERROR_SUCCESS)) return false;
  lResult = RegSetValueExA(hRegKey, sValueName.c_str(), 0, dwType, pbData, cbData);
  *plResult = lResult;
  if (LOG_CHECK(lResult != ERROR_SUCCESS)) return false;
  RegFlushKey(hRegKey);
  return true;
}

}  // namespace install_registry
