// The REG_BINARY writer, kept in its own object so that only the program
// that calls it carries it.
#include "install_registry.h"

#include "glue_log.h"
#include "install_registry_internal.h"

bool RegSetBinaryValue(const CKvCiString &sPath, const CKvCiString &sValueName, const BYTE *pbData, DWORD cbData, bool fLog) {
  LONG lResult = 0;
  bool fOk = false;
  if (install_registry::ValueArgumentsOk(sPath, sValueName, {{pbData == nullptr, "pbData == 0"}, {cbData == 0, "cbData == 0"}}))
    fOk = install_registry::WriteValue(sPath, sValueName, REG_BINARY, pbData, cbData, &lResult);
  if (fLog && lResult != 0)
    g_Log.Print(0, "RegSetBinaryValue (%s, %s) Failed, lResult = 0x%.8x", sPath.c_str(), sValueName.c_str(),
                static_cast<unsigned>(lResult));
  return fOk;
}
