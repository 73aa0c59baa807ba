// The module the library serves: its instance and where its resources are.
#include <afx.h>

namespace {

HINSTANCE g_hInstance = nullptr;
HINSTANCE g_hResource = nullptr;

}  // namespace

HINSTANCE AFXAPI AfxGetInstanceHandle() { return g_hInstance ? g_hInstance : GetModuleHandle(nullptr); }

void AFXAPI AfxSetInstanceHandle(HINSTANCE hInstance) { g_hInstance = hInstance; }

HINSTANCE AFXAPI AfxGetResourceHandle() { return g_hResource ? g_hResource : AfxGetInstanceHandle(); }

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { g_hResource = hInstResource; }
