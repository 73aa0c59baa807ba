/* The class library's property sheets and pages over the common
   controls' property sheet. */
#ifndef QUIV_AFXDLGS_H
#define QUIV_AFXDLGS_H

#include "afxwin.h"

#include <commctrl.h>
#include <prsht.h>

#include "afxcoll.h"

inline namespace QUIV_AFX_BUILD {

class CPropertySheet;

/* A page: a dialog of its own template that the sheet makes when the page
   is first shown. Data exchange runs when the page is left (and the
   leaving refused when it fails) and when it is shown again. */
class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);

  /* Tells the sheet the page has changes to apply (Apply enabled) or not. */
  void SetModified(BOOL bChanged = TRUE);
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  /* OK or Apply: OnOK by default. FALSE keeps the sheet open. */
  virtual BOOL OnApply();
  /* Cancel: OnCancel by default. */
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  void OnOK() override;
  void OnCancel() override;

  PROPSHEETPAGE m_psp;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

 private:
  void CommonConstruct(LPCTSTR lpszTemplateName, UINT nIDCaption);
  CString m_strCaption;
  BOOL m_bFirstSetActive;
  friend class CPropertySheet;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd *pParentWnd = NULL, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd *pParentWnd = NULL, UINT iSelectPage = 0);

  void AddPage(CPropertyPage *pPage);
  void RemovePage(CPropertyPage *pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return (int)m_pages.GetSize(); }
  CPropertyPage *GetPage(int nPage) const { return (CPropertyPage *)m_pages[nPage]; }
  int GetPageIndex(CPropertyPage *pPage);
  CPropertyPage *GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage *pPage);
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
  BOOL PressButton(int nButton) { return (BOOL)::PostMessage(m_hWnd, PSM_PRESSBUTTON, nButton, 0); }

  /* Modal: IDOK when OK (or Apply, then close) ended the sheet, IDCANCEL
     otherwise, -1 when it could not be shown. */
  virtual INT_PTR DoModal();
  /* Modeless, with the caller's style. */
  BOOL Create(CWnd *pParentWnd = NULL, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);

  PROPSHEETHEADER m_psh;

 protected:
  void PostNcDestroy() override {}

 private:
  void CommonConstruct(CWnd *pParentWnd, UINT iSelectPage);
  INT_PTR Run(BOOL bModeless);
  CPtrArray m_pages;
  CString m_strCaption;
  CWnd *m_pParentWnd;
  friend int CALLBACK AfxSheetCallback(HWND, UINT, LPARAM);
};

}  // namespace QUIV_AFX_BUILD

#endif
