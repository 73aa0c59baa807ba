#ifndef QUIV_WIDE_CRT_H
#define QUIV_WIDE_CRT_H

#include "../windef.h"

#endif
