// What the library keeps per thread: the handle maps of its window, DC,
// GDI object and menu objects, the window being created, the message
// being handled and the thread's CWinThread.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <unordered_map>

inline namespace QUIV_AFX_BUILD {

// Objects by handle: the permanent ones (made and attached by the
// program) and the temporary ones FromHandle makes for other handles.
template <class Object, class Handle>
class HandleMap {
 public:
  Object *Permanent(Handle handle) const {
    auto found = permanent_.find(handle);
    return found == permanent_.end() ? nullptr : found->second;
  }
  // The permanent object, else a temporary one made by make() and given
  // the handle through its member `field`.
  template <class Make>
  Object *FromHandle(Handle handle, Make make) {
    if (handle == nullptr) return nullptr;
    if (Object *object = Permanent(handle)) return object;
    auto found = temporary_.find(handle);
    if (found != temporary_.end()) return found->second;
    Object *object = make(handle);
    temporary_[handle] = object;
    return object;
  }
  void SetPermanent(Handle handle, Object *object) { permanent_[handle] = object; }
  void RemoveHandle(Handle handle) {
    permanent_.erase(handle);
    // A temporary object of a handle now gone keeps its handle cleared.
    auto found = temporary_.find(handle);
    if (found != temporary_.end()) {
      Clear(found->second);
      delete found->second;
      temporary_.erase(found);
    }
  }
  // Deletes the temporary objects, their handles taken away first so
  // that nothing is destroyed with them.
  void DeleteTemporary() {
    auto temporary = std::move(temporary_);
    temporary_.clear();
    for (auto &entry : temporary) {
      Clear(entry.second);
      delete entry.second;
    }
  }
  ~HandleMap() { DeleteTemporary(); }

 private:
  static void Clear(CWnd *wnd) { wnd->m_hWnd = nullptr; }
  static void Clear(CDC *dc) { dc->m_hDC = dc->m_hAttribDC = nullptr; }
  static void Clear(CGdiObject *object) { object->m_hObject = nullptr; }
  static void Clear(CMenu *menu) { menu->m_hMenu = nullptr; }
  static void Clear(CImageList *list) { list->m_hImageList = nullptr; }

  std::unordered_map<Handle, Object *> permanent_;
  std::unordered_map<Handle, Object *> temporary_;
};

struct AfxThreadState {
  HandleMap<CWnd, HWND> windows;
  HandleMap<CDC, HDC> dcs;
  HandleMap<CGdiObject, HGDIOBJ> gdiObjects;
  HandleMap<CMenu, HMENU> menus;
  HandleMap<CImageList, HIMAGELIST> imageLists;
  CWnd *pWndInit = nullptr;             // the object a window being created gets
  CDialog *pDlgInit = nullptr;          // the object a dialog being created gets
  HWND hLockoutNotifyWindow = nullptr;  // notifications to it are dropped (UpdateData)
  MSG lastSent = {};                    // the message being handled
  CWinThread *pThread = nullptr;
  int nWaitCursorCount = 0;
  HCURSOR hcurWaitRestore = nullptr;
  TCHAR szClassName[96] = {};  // AfxRegisterWndClass's answer
};

AfxThreadState &AfxGetThreadState();

}  // namespace QUIV_AFX_BUILD
