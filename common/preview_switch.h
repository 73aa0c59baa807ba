// Whether a job's preview request starts the previewer. The one rule for
// the spooler-side DLL, which acts on it, and the property pages, which
// show it: the model data's "PrintPreviewerEnabled" (off when missing)
// gives the default, and the value "QuivEnablePrintPreviewer" in the
// component key that "ComponentActivationRegPath" names under HKLM
// overrides it: on when any of its bytes is non-zero, off when all are
// zero or it is empty. A key or value that cannot be read keeps the
// default. The includer links model_data.
#pragma once

#include <windows.h>

#include "handle_holder.h"
#include "model_data.h"

inline BOOL IsPrintPreviewerOn(CDatFile &dat) {
  BOOL enabled = FALSE;
  if (FAILED(dat.GetBoolean(u"PrintPreviewerEnabled", &enabled))) enabled = FALSE;
  WCHAR path[DAT_TEXT_SIZE] = {};
  if (FAILED(dat.GetString(u"ComponentActivationRegPath", path)) || !path[0]) return enabled;
  CRegKeyHolder key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return enabled;
  BYTE value[260] = {};
  DWORD size = sizeof value;
  if (RegQueryValueExW(key.Get(), u"QuivEnablePrintPreviewer", nullptr, nullptr, value, &size) != ERROR_SUCCESS) return enabled;
  for (DWORD i = 0; i < size; ++i)
    if (value[i]) return TRUE;
  return FALSE;
}
