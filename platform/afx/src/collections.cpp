// Run-time class information of the collections, and the string hash of
// the string-keyed maps.
#include <afxcoll.h>

inline namespace QUIV_AFX_BUILD {

template <>
UINT AFXAPI HashKey<LPCTSTR>(LPCTSTR key) {
  UINT nHash = 0;
  while (*key) nHash = (nHash << 5) + nHash + static_cast<UINT>(*key++);
  return nHash;
}

IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)

}  // namespace QUIV_AFX_BUILD
