/* The class library's collections of pointers, objects and strings. Each
   is the template collection of afxtempl.h over its element type, with
   run-time class information of its own. */
#ifndef QUIV_AFXCOLL_H
#define QUIV_AFXCOLL_H

#include "afxtempl.h"

inline namespace QUIV_AFX_BUILD {

class CPtrArray : public CArray<void *, void *> {
  DECLARE_DYNAMIC(CPtrArray)
};

class CStringArray : public CArray<CString, LPCTSTR> {
  DECLARE_DYNAMIC(CStringArray)
};

class CPtrList : public CList<void *, void *> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class CObList : public CList<CObject *, CObject *> {
  DECLARE_DYNAMIC(CObList)
 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

/* Keys are compared with their case. */
class CMapStringToOb : public CMap<CString, LPCTSTR, CObject *, CObject *> {
  DECLARE_DYNAMIC(CMapStringToOb)
 public:
  explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void *, void *> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapPtrToPtr : public CMap<void *, void *, void *, void *> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

}  // namespace QUIV_AFX_BUILD

#endif
