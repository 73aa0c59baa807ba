#ifndef QUIV_BASE_MEMORY_H
#define QUIV_BASE_MEMORY_H

#include "../windef.h"

#endif
