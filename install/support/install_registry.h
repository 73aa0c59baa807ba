// Registry access of the installers: key paths below HKEY_LOCAL_MACHINE
// (no leading backslash), the key opened and closed on every call, every
// failed check logged. fLog adds a report line when a registry call failed.
#pragma once

#include <windows.h>

#include "ci_string.h"

bool RegGetStringValue(const CKvCiString &sPath, const CKvCiString &sValueName, CKvCiString *psValueData, bool fLog = true);
bool RegSetStringValue(const CKvCiString &sPath, const CKvCiString &sValueName, const CKvCiString &sValueData, bool fLog = true);
bool RegGetDwordValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD *pdwValueData, bool fLog = true);
// Reads a DWORD that another process is about to write: the first read,
// then retry k after a sleep of k * 100 ms, as long as k <= nMaxRetries and
// the total slept stays within MaxSleepTime milliseconds.
bool RegRetryGetDwordValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD *pdwValueData, int nMaxRetries,
                           DWORD MaxSleepTime);
bool RegSetDwordValue(const CKvCiString &sPath, const CKvCiString &sValueName, DWORD dwValueData, bool fLog = true);
bool RegSetBinaryValue(const CKvCiString &sPath, const CKvCiString &sValueName, const BYTE *pbData, DWORD cbData,
                       bool fLog = true);
bool RegDeleteValue(const CKvCiString &sPath, const CKvCiString &sValueName, bool fLog = true);
// Deletes the key (one trailing backslash ignored); without fRecursive the
// key must have no subkeys.
bool RegDeleteKey(const CKvCiString &sPath, bool fRecursive);
bool RegRecursiveDeleteKey(HKEY hRegKey, const CKvCiString &sSubkey);
// True when the key exists and has no subkeys and, with fCountValues, no
// values.
bool RegKeyIsEmpty(const CKvCiString &sPath, bool fCountValues);
