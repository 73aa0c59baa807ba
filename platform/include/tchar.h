#ifndef QUIV_TCHAR_H
#define QUIV_TCHAR_H

#include "windef.h"

#endif
