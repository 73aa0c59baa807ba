#ifndef QUIV_WINREG_H
#define QUIV_WINREG_H

#include "windef.h"

#endif
