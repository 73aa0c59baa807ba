// CObject and run-time class information.
#include <afx.h>

// Tells an object's class and creates objects by class through CRuntimeClass records linked to
// their bases; CObject's null base ends the chain.
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

CRuntimeClass *CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass *pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

CObject *CRuntimeClass::CreateObject() {
  if (m_pfnCreateObject == nullptr) {
    TRACE(_T("Error: cannot create an object of class %hs dynamically\n"), m_lpszClassName);
    return nullptr;
  }
  return m_pfnCreateObject();
}

// Compares records by address, and a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *pBaseClass) const {
  for (const CRuntimeClass *pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass)
    if (pClass == pBaseClass) return TRUE;
  return FALSE;
}
