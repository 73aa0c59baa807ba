#ifndef QUIV_BASE_STRINGS_H
#define QUIV_BASE_STRINGS_H

#include "../windef.h"

#endif
