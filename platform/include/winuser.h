#ifndef QUIV_WINUSER_H
#define QUIV_WINUSER_H

#include "windef.h"
#include "quiv/rc_constants.h"

#endif
