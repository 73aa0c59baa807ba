#ifndef QUIV_WINVER_H
#define QUIV_WINVER_H

#include "windef.h"

#endif
